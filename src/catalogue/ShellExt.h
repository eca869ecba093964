#pragma once
// File types for the catalogue: the lookup component TShellExt (the desktop's
// MIME database and icon theme stand for the file-type registry), and the
// per-read icon cache TViewerImages that gives external resource nodes the
// icon of their file type.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/CatalogueTree.h"
#include "catalogue/CourseIndex.h"

namespace lectorio::catalogue {

class TShellExt {
 public:
  TShellExt();

  // With its leading dot. Setting the value it already has does nothing.
  void SetExtension(const QString& extension);
  QString Extension() const { return extension_; }

  // Fills the properties for the current extension: true when a file type is
  // registered for it (the generic "unknown" type is not).
  bool LookUpFileType();

  QString ExtDescription;   // the registered type's name (the MIME type)
  QString FileDescription;  // its readable description
  QIcon LargeIcon, SmallIcon;
  int IconIndex = 0;        // kept, not used
  QString OpenWith = QStringLiteral("[Self]");
  QString ParamString;
  bool OpenWithMe = true;

 private:
  QString extension_;
};

// The tree's pictures: the 19 drawn ones, then the file-type icons added
// during the read of the course index. Each is made the first time it is
// shown or asked for.
class TreeImageList {
 public:
  explicit TreeImageList(qreal devicePixelRatio = 1.0);
  int Count() const { return static_cast<int>(icons_.size()); }
  // The picture as the tree shows it: 16 x 16 at the list's pixel ratio.
  const QIcon& Icon(int index) const { return icons_.at(static_cast<std::size_t>(index)); }
  QPixmap At(int index) const;
  // Appends the icon, shown as a 16 x 16 picture; returns its index.
  int Add(const QIcon& icon);
  qreal DevicePixelRatio() const { return dpr_; }

 private:
  qreal dpr_;
  std::vector<QIcon> icons_;
};

struct TViewerImg {
  std::string Extension;  // upper case
  int ImageIndex = 0;
};

// Made before the course index is read and dropped right after; the icons
// it added stay in the image list.
class TViewerImages : public FileTypeIconSource {
 public:
  explicit TViewerImages(TreeImageList& images) : images_(images) {}
  int IconForExtension(const std::string& extension, int fallback) override;
  const std::vector<TViewerImg>& Entries() const { return entries_; }

 private:
  TreeImageList& images_;
  TShellExt shell_;
  std::vector<TViewerImg> entries_;
};

// Stands in for TViewerImages where the image list must not be touched (the
// index read on another thread): each call is kept and answered with a
// token of its own (negative, no picture's index). Replay then makes the
// same calls, in the same order, on the real source and gives each node
// that got a token the kind and pictures the real source answered.
class DeferredFileTypeIcons : public FileTypeIconSource {
 public:
  int IconForExtension(const std::string& extension, int fallback) override;
  void Replay(FileTypeIconSource& real, const CatalogueTree& tree) const;

 private:
  struct Call {
    std::string extension;
    int fallback;
  };
  std::vector<Call> calls_;
};

}  // namespace lectorio::catalogue
