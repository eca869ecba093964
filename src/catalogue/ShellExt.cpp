#include "catalogue/ShellExt.h"

#include <QCoreApplication>

#include "base/Text1252.h"
#include "catalogue/Pictures.h"
#include "platform/FileTypes.h"

namespace lectorio::catalogue {

TShellExt::TShellExt() = default;

void TShellExt::SetExtension(const QString& extension) {
  if (extension == extension_) return;
  extension_ = extension;
}

bool TShellExt::LookUpFileType() {
  platform::FileTypeInfo info = platform::LookUpFileTypeByExtension(extension_);
  ExtDescription = info.registered ? info.mimeType : QString();
  FileDescription = info.description;
  LargeIcon = info.icon;
  SmallIcon = info.icon;
  OpenWithMe = false;
  OpenWith.clear();
  ParamString.clear();
  if (!info.registered) return false;
  // A registered type with no themed icon still gets a picture: the drawn
  // blank page stands for the generic document icon.
  if (SmallIcon.isNull()) {
    SmallIcon = QIcon(TreePicture(0, 16, 2.0));
    LargeIcon = QIcon(TreePicture(0, 32, 2.0));
  }
  return true;
}

TreeImageList::TreeImageList(qreal dpr) : dpr_(dpr) {
  for (int i = 0; i < kTreePictureCount; ++i) pictures_.push_back(TreePicture(i, 16, dpr));
}

int TreeImageList::Add(const QPixmap& picture) {
  pictures_.push_back(picture);
  return Count() - 1;
}

int TViewerImages::IconForExtension(const std::string& extension, int fallback) {
  const std::string upper = UpperCase1252(extension);
  for (const auto& e : entries_)
    if (e.Extension == upper) return e.ImageIndex;
  // the file extension of that text: the part from its last dot
  const std::size_t dot = upper.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot);
  shell_.SetExtension(QString::fromStdString(Win1252ToUtf8(ext)));
  if (!shell_.LookUpFileType()) return fallback;  // not cached: looked up again next time
  QPixmap small = shell_.SmallIcon.pixmap(QSize(16, 16), images_.DevicePixelRatio());
  int index = images_.Add(small);
  entries_.push_back({upper, index});
  return index;
}

}  // namespace lectorio::catalogue
