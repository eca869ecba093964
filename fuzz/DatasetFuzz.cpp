// One dataset block of a message on its own. The first byte picks the target
// table: with no fields (the block brings its own) or with one field of each
// kind, for blocks that store no structure.
#include "FuzzSupport.h"
#include "server/ClientServerMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  if (size < 1) return 0;
  MemTable table;
  if (data[0] % 2 == 1) {
    table.AddField("Texto", FieldType::String, 40);
    table.AddField("Numero", FieldType::Integer);
    table.AddField("Marca", FieldType::Boolean);
    table.AddField("Real", FieldType::Float);
    table.AddField("Fecha", FieldType::DateTime);
    table.AddField("Memo", FieldType::Memo);
  }
  MemoryStream stream(data + 1, size - 1);
  TDtsStreamConverter converter;
  try {
    converter.ReadDataSet(stream, table);
  } catch (const LectorioError&) {
    return 0;
  }
  MemoryStream written;
  converter.WriteDataSet(&table, written, dtsFromFirst);
  return 0;
}
