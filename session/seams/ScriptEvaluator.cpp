/*
 * Stores one replaceable function and passes code text to it; while it is empty, the text is
 * ignored.
 */
#include "session/seams/ScriptEvaluator.h"

namespace {

ScriptEvaluator& Installed()
{
    static ScriptEvaluator evaluator;
    return evaluator;
}

}  // namespace

void InstallScriptEvaluator(ScriptEvaluator evaluator)
{
    Installed() = std::move(evaluator);
}

void EvalScript(std::string_view code)
{
    if (const ScriptEvaluator& evaluator = Installed())
        evaluator(code);
}
