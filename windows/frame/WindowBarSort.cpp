/*
 * Orders window-bar buttons by a chosen comparison and works out how wide they can be. The
 * ordering yields positions into the caller's keys and moves no keys. The width functions add rows
 * until the buttons reach a wanted width, and WindowBarGridFor goes through WindowButtonWidth
 * first, allowing extra rows when that falls short.
 */
#include "windows/frame/WindowBarSort.h"

#include "platform/Text.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int kButtonWidth = 100;
constexpr int kMinButtonWidth = 16;

}  // namespace

int WindowKindOrder(WindowBarKind kind)
{
    switch (kind) {
    case WindowBarKind::Server:
        return 0;
    case WindowBarKind::Channel:
        return 1;
    case WindowBarKind::Query:
        return 2;
    default:
        return 1000;
    }
}

int CompareButtonsByKind(const WindowBarKey& a, const WindowBarKey& b)
{
    const int kinds = WindowKindOrder(a.kind) - WindowKindOrder(b.kind);
    return kinds != 0 ? kinds : CompareNoCase(a.caption, b.caption);
}

int CompareButtonsByServer(const WindowBarKey& a, const WindowBarKey& b)
{
    if (a.host && b.host)
        if (const int hosts = CompareNoCase(*a.host, *b.host); hosts != 0)
            return hosts;
    return CompareButtonsByKind(a, b);
}

WindowBarCompare WindowBarCompareFor(int tabBarSort)
{
    return tabBarSort == 1 ? CompareButtonsByServer : tabBarSort == 2 ? CompareButtonsByKind : nullptr;
}

std::vector<std::size_t> WindowBarOrder(const std::vector<WindowBarKey>& keys, int tabBarSort)
{
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const WindowBarCompare compare = WindowBarCompareFor(tabBarSort);
    if (!compare)
        return order;
    // Stable, so buttons that compare equal keep the order they were given in.
    std::stable_sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return compare(keys[a], keys[b]) < 0; });
    return order;
}

int WindowButtonWidth(int barWidth, int buttonCount, int readableWidth, int maxRows)
{
    if (buttonCount <= 0 || barWidth >= kButtonWidth * buttonCount)
        return kButtonWidth;
    int width = kMinButtonWidth;
    // For a bar of 800, 20 buttons and a readable width of 70, one row gives 40 and two give 80,
    // so it stops at two. If no row count suffices, the width from the last one stands.
    for (int rows = 1; rows <= std::max(maxRows, 1); ++rows) {
        // Rounded up, so that the fullest row still fits the bar.
        const int perRow = (buttonCount + rows - 1) / rows;
        width = std::min(kButtonWidth, barWidth / perRow);
        if (width >= readableWidth)
            break;
    }
    return std::max(width, kMinButtonWidth);
}

WindowBarGrid WindowBarGridFor(int barWidth, int buttonCount, int readableWidth, int apartWidth, int maxRows,
                               int maxRowsApart)
{
    const int width = WindowButtonWidth(barWidth, buttonCount, std::max(readableWidth, apartWidth), maxRows);
    if (width >= apartWidth)
        return {width, maxRows};
    // With a bar of 800, 100 buttons, apartWidth 80 and maxRows 8, eight rows give 61 and nine
    // give 66; ten give 80 and are taken.
    for (int rows = maxRows + 1; rows <= maxRowsApart; ++rows) {
        const int perRow = (buttonCount + rows - 1) / rows;
        if (const int wider = std::min(kButtonWidth, barWidth / perRow); wider >= apartWidth)
            return {wider, rows};
    }
    // The extra rows didn't help, so apartWidth is dropped and readability alone decides, which
    // can mean narrower buttons in fewer rows than the first try.
    return {WindowButtonWidth(barWidth, buttonCount, readableWidth, maxRows), maxRows};
}
