// The placement of a form, kept in the store under
// "Software\ZubSoftware\Velko\Forms\<name>".
#pragma once

#include <string_view>

class QWidget;

// Nothing when none is stored or it does not apply.
void RestoreFormPlacement(QWidget& form, std::string_view name);
// Writes only when the placement differs from the stored one.
void SaveFormPlacement(const QWidget& form, std::string_view name);
