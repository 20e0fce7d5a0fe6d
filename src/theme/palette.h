#pragma once

#include <QColor>
#include <QString>

namespace qn::AppColors {

// The palette every screen draws with (opaque ARGB).
inline constexpr QRgb accentYellow = 0xFFFFEE54;  // selected entries, points, active page, chart bars
inline constexpr QRgb panelBlack = 0xFF131313;    // side bar and panels, text on coloured fills
inline constexpr QRgb cardGrey = 0xFF1F1F1F;      // dashboard cards
inline constexpr QRgb iconCircleGrey = 0xFF353535; // circular icon boxes
inline constexpr QRgb successGreen = 0xFF00F252;  // "Connected", success notifications, highlighted "On"
inline constexpr QRgb alertRed = 0xFFFF4600;      // "Disconnected", error notifications, highlighted "Off"
inline constexpr QRgb pendingOrange = 0xFFE58728; // "Connecting..."
inline constexpr QRgb mutedGrey = 0xFFBBBBBB;     // secondary text
inline constexpr QRgb screenBlack = 0xFF000000;   // screen backgrounds
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb sheetHandleGrey = 0xFFC4C4C4;   // the grip at the top of a bottom sheet
inline constexpr QRgb placeholderGrey = 0xFF9E9E9E;   // a round picture before it has loaded
inline constexpr QRgb lightTrackGrey = 0xFFD0D0D0;    // a switch's track when off, on a white sheet
inline constexpr QRgb timestampGrey = 0xFF808080;     // the times of the error log's entries
inline constexpr QRgb scrollHandleGrey = 0xFF6B6B6B;  // the chart's scroll bar
inline constexpr QRgb scrollHandleHoverGrey = 0xFF8A8A8A;

// Washes and lines: white or black at a low opacity (ARGB), laid over a surface.
inline constexpr QRgb menuHoverWash = 0x0AFFFFFF;         // a menu entry under the pointer
inline constexpr QRgb menuPressWash = 0x14FFFFFF;         // a menu entry held down
inline constexpr QRgb menuFocusRing = 0xB3FFFFFF;         // a menu entry the keyboard's focus is on
inline constexpr QRgb textButtonHoverWash = 0x14FFFFFF;   // a text button under the pointer or focused
inline constexpr QRgb textButtonPressWash = 0x26FFFFFF;   // a text button held down
inline constexpr QRgb pageButtonHoverWash = 0x1AFFFFFF;   // a page button under the pointer or focused
inline constexpr QRgb iconButtonWashOnDark = 0x1EFFFFFF;  // an icon button under the pointer, on a dark fill
inline constexpr QRgb iconButtonWashOnLight = 0x1E000000; // the same on a light fill
inline constexpr QRgb iconButtonFocusRing = 0xA0FFFFFF;
inline constexpr QRgb switchFocusRingOnDark = 0x78FFFFFF;
inline constexpr QRgb switchFocusRingOnLight = 0x5A1F1F1F;
inline constexpr QRgb switchKnobEdge = 0x1C000000;        // the white knob's edge on a white sheet
inline constexpr QRgb tableHeaderRule = 0x14FFFFFF;       // under the reward table's header
inline constexpr QRgb tableRowRule = 0x0CFFFFFF;          // between the reward table's rows
inline constexpr QRgb pagingDivider = 0x1CFFFFFF;         // above the reward table's paging bar
inline constexpr QRgb sheetRowHoverWash = 0x0C000000;     // a list row under the pointer, on a white sheet
inline constexpr QRgb sheetRowRule = 0x14000000;          // between the rows of a list on a white sheet
inline constexpr QRgb scrollHandleWhite = 0x2DFFFFFF;     // the slim scroll bars' handle
inline constexpr QRgb scrollHandleHoverWhite = 0x51FFFFFF;
inline constexpr QRgb scrollGrooveWhite = 0x0FFFFFFF;     // the chart's scroll bar track
inline constexpr QRgb sheetScrollHandle = 0x3F000000;     // a scroll bar's handle on a white sheet

// Opacities applied to palette colours (0..1).
inline constexpr qreal fadedTextOpacity = 0.7;            // "nothing here" texts
inline constexpr qreal buttonHoverVeilOpacity = 0.08;     // a button under the pointer
inline constexpr qreal buttonPressVeilOpacity = 0.16;     // a button held down

[[nodiscard]] inline QColor color(QRgb argb) { return QColor::fromRgba(argb); }
// `argb` with its alpha replaced (0..1).
[[nodiscard]] inline QColor withOpacity(QRgb argb, qreal opacity)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}
// `argb` as a style sheet colour ("#RRGGBB", or "#AARRGGBB" when it is not opaque).
[[nodiscard]] inline QString css(QRgb argb)
{
    return QColor::fromRgba(argb).name(qAlpha(argb) == 0xFF ? QColor::HexRgb : QColor::HexArgb);
}

} // namespace qn::AppColors
