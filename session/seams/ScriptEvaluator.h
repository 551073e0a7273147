// Where /CALL hands code text: the script host's evaluation. Until the
// script bridge installs one, the text goes nowhere.
#pragma once

#include <functional>
#include <string_view>

using ScriptEvaluator = std::function<void(std::string_view code)>;

// An empty function goes back to evaluating nothing.
void InstallScriptEvaluator(ScriptEvaluator evaluator);
void EvalScript(std::string_view code);
