/*
 * Reading and writing both go through this one list, so the order of the calls is the stored
 * layout.
 */
#include "document/Fuente.h"

namespace lectorio::document {

void TFuente::Fields(RecordVisitor& v) {
  v.Colour("BackColor", BackColor);
  v.String("Name", Font.Name);
  v.Int32("Size", Font.Size);
  v.Colour("Color", Font.Color);
  v.Bool32("Bold", Font.Bold);
  v.Bool32("Italic", Font.Italic);
  v.Bool32("Underline", Font.Underline);
}

}  // namespace lectorio::document
