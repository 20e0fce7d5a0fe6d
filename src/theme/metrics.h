#pragma once

namespace qn::Metrics {

// The sizes every screen is laid out with, in logical pixels.

// Window widths the layouts switch at.
inline constexpr int wideFrom = 750;             // the wide frame (side bar, tables) from here, the narrow column below
inline constexpr int wideSideBarFrom = 1001;     // the side bar at its full width from here
inline constexpr int referralOneRowFrom = 1301;  // the referral figures in one row, with the picture, from here
inline constexpr int dashboardOneRowFrom = 1401; // the dashboard's three cards in one row from here

// Gaps between the parts of a row or a column.
inline constexpr int labelGap = 2;     // a small label over its value
inline constexpr int tightGap = 4;     // an icon and its figure, stacked figure lines, the page buttons
inline constexpr int inlineGap = 8;    // an icon or a label and what stands beside or under it
inline constexpr int cardGap = 8;      // between the cards of the wide layout
inline constexpr int listGap = 12;     // between the cards of a list, the rows of a card
inline constexpr int sectionGap = 16;  // between the sections of a page or a card
inline constexpr int largeGap = 24;    // between sections that want more room
inline constexpr int blockGap = 32;    // between the large blocks of a column, under a narrow page's header
inline constexpr int spacerGap = 64;   // sets a block well apart: the side bar's menu, the chart under its note

// Paddings.
inline constexpr int pagePadding = 16;        // around a narrow page's column
inline constexpr int pageBottomPadding = 32;  // under a wide page's column
inline constexpr int cardPadding = 20;        // inside a card
inline constexpr int wideCardPadding = 24;    // inside the dashboard's cards
inline constexpr int sheetPadding = 24;       // at the sides and the foot of a bottom sheet
inline constexpr int sheetTopPadding = 12;    // above a bottom sheet's handle
inline constexpr int sideBarPadding = 24;     // around the side bar's column
inline constexpr int sideBarTopPadding = 32;
inline constexpr int mainAreaPadding = 32;    // at the sides of the wide layout's page area
inline constexpr int mainAreaTopPadding = 28;

// Corner radii.
inline constexpr int cardRadius = 30;         // the wide layout's cards and the profile's
inline constexpr int narrowCardRadius = 24;   // the narrow home's cards
inline constexpr int compactCardRadius = 16;  // the cards of a list, the reward table
inline constexpr int fieldRadius = 14;        // text fields
inline constexpr int chipRadius = 12;         // pills, notifications, a highlighted menu entry
inline constexpr int controlRadius = 8;       // drop-downs, a highlighted text button

// Controls, icons and pictures.
inline constexpr int controlHeight = 52;          // main buttons and text fields
inline constexpr int compactControlHeight = 44;   // secondary buttons, the On/Off pair
inline constexpr int slimControlHeight = 30;      // the On/Off pair in the dashboard's one-row layout
inline constexpr int iconButtonSize = 40;         // header buttons, avatars, the menu's icon circles
inline constexpr int iconBoxSize = 32;            // the round icon boxes of the cards, the paging arrows
inline constexpr int iconSize = 24;               // icons beside text
inline constexpr int largeAvatarSize = 48;        // the account's picture on the profile
inline constexpr int logoWidth = 195;             // the full logo
inline constexpr int shortLogoWidth = 78;         // the short logo of the narrow header
inline constexpr int logoHeight = 21;
inline constexpr int signInPictureSize = 160;     // the square pictures of the sign-in screens
inline constexpr int signInPictureGap = 40;       // around the pictures of the sign-in screens
inline constexpr int signInColumnMaxWidth = 420;  // the sign-in screens' column
inline constexpr int sideBarWidth = 400;          // the side bar from wideSideBarFrom
inline constexpr int narrowSideBarWidth = 250;    // the side bar below that

} // namespace qn::Metrics
