// The client-server message (either form, compressed or not) with its values,
// blobs and dataset blocks. A message that reads is written again (both ways)
// and must read back.
#include "FuzzSupport.h"
#include "server/ClientServerMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  MemoryStream source(data, size);
  TClientServerMessage message;
  try {
    message.LoadFromStream(source);
  } catch (const LectorioError&) {
    return 0;
  }
  (void)message.GetInteger("RESULT");
  (void)message.GetString("ERROR_MSG");
  for (bool compress : {false, true}) {
    MemoryStream written;
    message.SaveToStream(written, compress);
    TClientServerMessage again;
    again.LoadFromStream(written);
  }
  return 0;
}
