#pragma once

#include <QColor>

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

[[nodiscard]] inline QColor color(QRgb argb) { return QColor::fromRgba(argb); }
// `argb` with its alpha replaced (0..1).
[[nodiscard]] inline QColor withOpacity(QRgb argb, qreal opacity)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

} // namespace qn::AppColors
