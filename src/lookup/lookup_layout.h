#pragma once
// Sizes of the lookup dialogs' controls, in pixels.
#include <QSize>

namespace r5::lookup {

struct LookupLayout {
    QSize client;
    int searchPanelHeight;
};

inline constexpr LookupLayout kRecordLookupLayout{{506, 360}, 54};
inline constexpr LookupLayout kMultiSelectLayout{{526, 380}, 57};

inline constexpr int kToolbarHeight = 37;
inline constexpr int kColumnListWidth = 145;
inline constexpr int kOperatorListWidth = 81;
inline constexpr int kSearchBoxWidth = 196;
inline constexpr int kSelectionPanelHeight = 25;
inline constexpr int kCheckColumnWidth = 41;
inline constexpr int kFirstDataColumnMinWidth = 50;
// More result columns than this are fitted to their content instead of sharing the width.
inline constexpr int kColumnsSharingWidth = 3;

}  // namespace r5::lookup
