/*
 * Builds and walks the catalogue tree, in which each list owns its nodes through unique_ptr, so
 * node addresses stay valid while the lists grow.
 */
#include "catalogue/CatalogueTree.h"

namespace lectorio::catalogue {

CatalogueNode& CatalogueTree::Add(CatalogueNode* parent, std::string caption, int kind,
                                  std::unique_ptr<TCatalogueObject> object) {
  auto node = std::make_unique<CatalogueNode>();
  node->Caption = std::move(caption);
  node->SetKind(kind);
  node->object_ = std::move(object);
  node->parent_ = parent;
  auto& list = parent ? parent->children_ : top_;
  list.push_back(std::move(node));
  // `node` is empty after the move, hence the list's own element.
  return *list.back();
}

namespace {
void Collect(const std::vector<std::unique_ptr<CatalogueNode>>& nodes, std::vector<CatalogueNode*>& out) {
  for (const auto& n : nodes) {
    // Parent before children: A holding B, then C, gives A, B, C.
    out.push_back(n.get());
    Collect(n->Children(), out);
  }
}
}  // namespace

std::vector<CatalogueNode*> CatalogueTree::AllNodes() const {
  std::vector<CatalogueNode*> out;
  Collect(top_, out);
  return out;
}

}  // namespace lectorio::catalogue
