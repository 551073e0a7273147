// Lines of tokens picked at random, the same lines for the same seed: the
// input of the tests that hold a fast search against its exact form.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

template <std::size_t N>
std::vector<std::string> RandomTokenLines(const char* const (&tokens)[N], unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, N - 1);
    std::uniform_int_distribution<int> length(1, 40);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int line = 0; line < count; ++line) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += tokens[pick(random)];
        lines.push_back(std::move(text));
    }
    return lines;
}
