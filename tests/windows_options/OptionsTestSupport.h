// The options dialog on the real store of a temporary home, with the
// preferences at their defaults for each test.
#pragma once

#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "platform/RegistryFormat.h"
#include "settings/Prefs.h"
#include "tests/support/TempHome.h"
#include "tests/windows/Typing.h"
#include "windows/options/OptionsWin.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <string>

// Every stored value outside the window placements, by key path and name,
// as readable text.
inline std::map<std::string, std::string> StoredValues()
{
    std::string text;
    ReadWholeFile(RegistryFile(), text);
    std::map<std::string, std::string> values;
    const std::optional<RegistryTree> tree = ParseRegistryText(text);
    if (!tree)
        return values;
    for (const auto& [path, keyValues] : tree->AllKeys()) {
        if (AsciiLower(path).find("\\forms") != std::string::npos)
            continue;
        for (const auto& [name, value] : keyValues) {
            std::string shown = value.type == RegistryType::Integer ? "int " + std::to_string(value.integer)
                                : value.type == RegistryType::String ? "str " + value.bytes
                                                                      : "bin " + value.bytes;
            values[path + " : " + name] = shown;
        }
    }
    return values;
}

// The values that differ, one line each.
inline std::vector<std::string> Changes(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after)
{
    std::vector<std::string> changes;
    for (const auto& [name, value] : before) {
        const auto found = after.find(name);
        if (found == after.end())
            changes.push_back(name + ": " + value + " -> gone");
        else if (found->second != value)
            changes.push_back(name + ": " + value + " -> " + found->second);
    }
    for (const auto& [name, value] : after)
        if (!before.count(name))
            changes.push_back(name + ": new " + value);
    return changes;
}

class OptionsFixture : public testing::Test {
protected:
    OptionsFixture()
    {
        saved_.Assign(Preferences);
        const TPrefs defaults;
        Preferences.Assign(defaults);
        Preferences.SetLogNameFormat("%s_%t.txt");
        Preferences.SetPortRangeFrom(1024);
        Preferences.SetPortRangeTo(65535);
    }

    ~OptionsFixture() override
    {
        // Closed dialogs are freed later; a test has no loop to run that.
        for (const QPointer<TOptionsWin>& dialog : dialogs_)
            delete dialog.data();
        Preferences.Assign(saved_);
    }

    // A shown dialog, as the menu makes it.
    TOptionsWin* Open(TMainWin* frame = nullptr)
    {
        auto* dialog = new TOptionsWin(nullptr, frame);
        OptionsWin = dialog;
        dialogs_.emplace_back(dialog);
        dialog->show();
        return dialog;
    }

    TempHome home;

private:
    TPrefs saved_;
    std::vector<QPointer<TOptionsWin>> dialogs_;
};
