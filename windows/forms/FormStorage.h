// The placement of a form, kept in the store under
// "Software\ZubSoftware\Velko\Forms\<name>".
#pragma once

#include <string_view>

class QWidget;

// Nothing when none is stored, it does not apply, or it is smaller than
// the form's minimum size hint.
void RestoreFormPlacement(QWidget& form, std::string_view name);
// Writes only when the placement differs from the stored one.
void SaveFormPlacement(const QWidget& form, std::string_view name);
