#pragma once
// The catalogue tree as a plain model: nodes with a caption, a kind (which is
// also their picture index), the object they hold and their children. The
// catalogue window shows it; the tool prints it.
#include <memory>
#include <string>
#include <vector>

#include "catalogue/CourseModel.h"

namespace lectorio::catalogue {

class CatalogueNode {
 public:
  std::string Caption;  // Windows-1252, as stored
  int NodeKind = 0;
  // The node's picture, selected picture and state picture; all three follow
  // NodeKind when the reader adds the node.
  int ImageIndex = 0;
  int SelectedIndex = 0;
  int StateIndex = 0;

  TCatalogueObject* Object() const { return object_.get(); }
  template <typename T>
  T* ObjectAs() const { return dynamic_cast<T*>(object_.get()); }
  CatalogueNode* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<CatalogueNode>>& Children() const { return children_; }

  // Sets the kind and every picture index to it.
  void SetKind(int kind) { NodeKind = ImageIndex = SelectedIndex = StateIndex = kind; }

 private:
  friend class CatalogueTree;
  std::unique_ptr<TCatalogueObject> object_;
  CatalogueNode* parent_ = nullptr;
  std::vector<std::unique_ptr<CatalogueNode>> children_;
};

class CatalogueTree {
 public:
  // Adds a node as the last child of `parent` (the top level when null).
  CatalogueNode& Add(CatalogueNode* parent, std::string caption, int kind,
                     std::unique_ptr<TCatalogueObject> object);
  const std::vector<std::unique_ptr<CatalogueNode>>& TopLevel() const { return top_; }
  bool Empty() const { return top_.empty(); }
  // Every node, depth first in display order.
  std::vector<CatalogueNode*> AllNodes() const;
  void Clear() { top_.clear(); }

 private:
  std::vector<std::unique_ptr<CatalogueNode>> top_;
};

}  // namespace lectorio::catalogue
