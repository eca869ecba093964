#include "catalogue/ShellExt.h"

#include <QCoreApplication>

#include "base/Text1252.h"
#include "catalogue/Pictures.h"
#include "platform/FileTypes.h"
#include "platform/LazyIcon.h"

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
  // blank page stands for the generic document icon. Both are decided when
  // the icon is first drawn.
  const auto themedOrPage = [themed = info.icon](int size) {
    return platform::LazyIcon([themed, size] { return themed.isNull() ? QIcon(TreePicture(0, size, 2.0)) : themed; });
  };
  SmallIcon = themedOrPage(16);
  LargeIcon = themedOrPage(32);
  return true;
}

TreeImageList::TreeImageList(qreal dpr) : dpr_(dpr) {
  // drawn when the tree first shows them
  for (int i = 0; i < kTreePictureCount; ++i)
    icons_.push_back(platform::LazyIcon([i, dpr] { return QIcon(TreePicture(i, 16, dpr)); }));
}

QPixmap TreeImageList::At(int index) const {
  return icons_.at(static_cast<std::size_t>(index)).pixmap(QSize(16, 16), dpr_);
}

int TreeImageList::Add(const QIcon& icon) {
  // the icon as a 16 x 16 picture, made when first shown
  icons_.push_back(platform::LazyIcon([icon, dpr = dpr_] { return QIcon(icon.pixmap(QSize(16, 16), dpr)); }));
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
  int index = images_.Add(shell_.SmallIcon);
  entries_.push_back({upper, index});
  return index;
}

int DeferredFileTypeIcons::IconForExtension(const std::string& extension, int fallback) {
  calls_.push_back({extension, fallback});
  return -static_cast<int>(calls_.size());
}

void DeferredFileTypeIcons::Replay(FileTypeIconSource& real, const CatalogueTree& tree) const {
  std::vector<int> answers;
  answers.reserve(calls_.size());
  for (const Call& call : calls_) answers.push_back(real.IconForExtension(call.extension, call.fallback));
  for (CatalogueNode* node : tree.AllNodes()) {
    const int token = node->NodeKind;
    if (token < 0 && static_cast<std::size_t>(-token) <= answers.size())
      node->SetKind(answers[static_cast<std::size_t>(-token) - 1]);
  }
}

}  // namespace lectorio::catalogue
