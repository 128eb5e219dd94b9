#include "platform/designer/designlayout.h"

#include <algorithm>
#include <cmath>

namespace designlayout_p {
namespace {

// Spreads the items between the first and the last (by position) with equal gaps.
void spaceEqually(QHash<QString, QRect> &out, const TNamedRects &items, bool horizontal)
{
    if (items.size() < 3)
        return;
    TNamedRects sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [horizontal](const auto &a, const auto &b) {
        return horizontal ? a.second.left() < b.second.left() : a.second.top() < b.second.top();
    });
    int total = 0;
    for (const auto &item : sorted)
        total += horizontal ? item.second.width() : item.second.height();
    const QRect &first = sorted.first().second;
    const QRect &last = sorted.last().second;
    const int span = horizontal ? last.right() + 1 - first.left() : last.bottom() + 1 - first.top();
    const double gap = double(span - total) / double(sorted.size() - 1);
    double pos = horizontal ? first.left() : first.top();
    for (const auto &item : sorted) {
        QRect r = out.value(item.first, item.second);
        if (horizontal)
            r.moveLeft(int(std::lround(pos)));
        else
            r.moveTop(int(std::lround(pos)));
        out.insert(item.first, r);
        pos += (horizontal ? item.second.width() : item.second.height()) + gap;
    }
}

} // namespace
} // namespace designlayout_p

QHash<QString, QRect> AlignRects(const TNamedRects &items, THorzAlign horz, TVertAlign vert, const QSize &parentClient)
{
    QHash<QString, QRect> out;
    if (items.isEmpty())
        return out;
    const QRect ref = items.first().second;
    for (const auto &item : items) {
        QRect r = item.second;
        switch (horz) {
        case THorzAlign::LeftSides: r.moveLeft(ref.left()); break;
        case THorzAlign::Centers: r.moveLeft(ref.left() + (ref.width() - r.width()) / 2); break;
        case THorzAlign::RightSides: r.moveLeft(ref.left() + ref.width() - r.width()); break;
        case THorzAlign::CenterInWindow: r.moveLeft((parentClient.width() - r.width()) / 2); break;
        default: break;
        }
        switch (vert) {
        case TVertAlign::Tops: r.moveTop(ref.top()); break;
        case TVertAlign::Centers: r.moveTop(ref.top() + (ref.height() - r.height()) / 2); break;
        case TVertAlign::Bottoms: r.moveTop(ref.top() + ref.height() - r.height()); break;
        case TVertAlign::CenterInWindow: r.moveTop((parentClient.height() - r.height()) / 2); break;
        default: break;
        }
        out.insert(item.first, r);
    }
    if (horz == THorzAlign::SpaceEqually)
        designlayout_p::spaceEqually(out, items, true);
    if (vert == TVertAlign::SpaceEqually)
        designlayout_p::spaceEqually(out, items, false);
    return out;
}

QHash<QString, QRect> SizeRects(const TNamedRects &items, TSizeAdjust widthMode, int width, TSizeAdjust heightMode, int height)
{
    QHash<QString, QRect> out;
    if (items.isEmpty())
        return out;
    int minW = items.first().second.width(), maxW = minW;
    int minH = items.first().second.height(), maxH = minH;
    for (const auto &item : items) {
        minW = std::min(minW, item.second.width());
        maxW = std::max(maxW, item.second.width());
        minH = std::min(minH, item.second.height());
        maxH = std::max(maxH, item.second.height());
    }
    auto pick = [](TSizeAdjust mode, int current, int smallest, int largest, int value) {
        switch (mode) {
        case TSizeAdjust::ShrinkToSmallest: return smallest;
        case TSizeAdjust::GrowToLargest: return largest;
        case TSizeAdjust::Value: return std::max(0, value);
        default: return current;
        }
    };
    for (const auto &item : items) {
        QRect r = item.second;
        r.setWidth(pick(widthMode, r.width(), minW, maxW, width));
        r.setHeight(pick(heightMode, r.height(), minH, maxH, height));
        out.insert(item.first, r);
    }
    return out;
}

QHash<QString, QRect> ScaleRects(const TNamedRects &items, int percent)
{
    QHash<QString, QRect> out;
    const double f = std::clamp(percent, 25, 400) / 100.0;
    for (const auto &item : items) {
        const QRect &r = item.second;
        out.insert(item.first, QRect(int(std::lround(r.left() * f)), int(std::lround(r.top() * f)),
                                     int(std::lround(r.width() * f)), int(std::lround(r.height() * f))));
    }
    return out;
}

QHash<QString, QRect> AlignToGridRects(const TNamedRects &items, int grid)
{
    QHash<QString, QRect> out;
    const int g = std::max(1, grid);
    for (const auto &item : items) {
        QRect r = item.second;
        r.moveTopLeft(QPoint(int(std::lround(double(r.left()) / g)) * g, int(std::lround(double(r.top()) / g)) * g));
        out.insert(item.first, r);
    }
    return out;
}
