#pragma once
// Pictures of the preview's buttons, drawn here (normal and disabled).
#include <QIcon>

namespace r5::forms {

enum class PreviewPicture { Close, Print, FirstPage, PriorPage, NextPage, LastPage, Export, Find };

QIcon previewIcon(PreviewPicture picture);

}  // namespace r5::forms
