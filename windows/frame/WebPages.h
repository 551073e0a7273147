// The fixed web addresses the program opens or hands on.
#pragma once

#include "BuildInfo.h"

inline constexpr const char* kHomePage = VELKO_HOME_PAGE;
inline constexpr const char* kMailingListPage = VELKO_HOME_PAGE "lists/";
inline constexpr const char* kGiftPage = VELKO_HOME_PAGE "gift/";
inline constexpr const char* kBugPage = VELKO_HOME_PAGE "bugs/";
inline constexpr const char* kUpdateFile = VELKO_HOME_PAGE "update/velko.txt";
inline constexpr const char* kMakerPage = "https://example.org/";
inline constexpr const char* kLumikoPage = "https://example.org/lumiko/";
// Opens one of the addresses above as a link in a view is opened. When
// nothing opens it, the innermost LinkFailureReport is told.
void OpenWebPage(const char* address);
