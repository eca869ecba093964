// call URL COMMAND [NAME=T:VALUE ...]: sends one command to a course server
// through the shared client (proxy settings included) and prints the answer.
#include <iostream>

#include "app/tool/ToolSupport.h"
#include "base/Text1252.h"
#include "server/ClientServerMessage.h"
#include "server/HttpClient.h"
#include "server/ValueFormat.h"

namespace lectorio::tool {

namespace {

// NAME=T:VALUE into the request; T is S (text), I (integer) or B (T or F).
void StoreArgument(TClientServerMessage& request, const std::string& argument) {
  // A value may be a password: a message names the field, never its value.
  std::size_t eq = argument.find('=');
  // The order of these tests matters: the size test comes before argument[eq + 2] is read. The
  // shortest form accepted is a name with an empty value, such as N=S: where eq is 1 and the size
  // 4, just eq + 3.
  if (eq == std::string::npos || eq == 0 || argument.size() < eq + 3 || argument[eq + 2] != ':')
    throw ToolFailure(2, "argumento inválido (se espera NOMBRE=T:VALOR): " +
                             (eq == std::string::npos ? std::string("sin '='") : argument.substr(0, eq) + "=..."));
  // The first '=' splits the argument, so later ones belong to the value: in Clave=S:a=b, eq is 5,
  // the type is at 6 and the value a=b starts at 8.
  std::string name = argument.substr(0, eq);
  char type = argument[eq + 1];
  std::string value = argument.substr(eq + 3);
  switch (type) {
    case 'S':
      // The test comes before the conversion, so a character without a place in Windows-1252 ends
      // the command instead of reaching the server altered.
      if (!IsRepresentableIn1252(value))
        throw ToolFailure(2, "el texto de " + name + " tiene caracteres que no caben en Windows-1252");
      request.SetString(Utf8ToWin1252(name), Utf8ToWin1252(value));
      break;
    case 'I': {
      auto n = ParseInt32(value);
      if (!n) throw ToolFailure(2, "el valor de " + name + " no es un entero de 32 bits");
      request.SetInteger(Utf8ToWin1252(name), *n);
      break;
    }
    case 'B':
      if (value != "T" && value != "F") throw ToolFailure(2, "el valor de " + name + " debe ser T o F");
      request.SetBoolean(Utf8ToWin1252(name), value == "T");
      break;
    default:
      throw ToolFailure(2, std::string("tipo desconocido '") + type + "' en " + name + " (S, I o B)");
  }
}

// A null field is answered first, so that it shows as null and not as a zero or an empty text.
// Binary types are taken out before the switch; what still has Bytes storage there is printed as
// text, like the storages the switch doesn't name.
ordered_json FieldValueJson(MemTable& table, int field) {
  if (table.IsNull(field)) return nullptr;
  FieldType type = table.Field(field).type;
  if (IsBinaryType(type)) return PayloadJson(table.AsBytes(field));
  switch (StorageOf(type)) {
    case FieldStorage::Integer:
      return table.AsInteger(field);
    case FieldStorage::Boolean:
      return table.AsBoolean(field);
    case FieldStorage::Float:
    case FieldStorage::DateTime:
      return table.AsFloat(field);
    case FieldStorage::Currency:
      return table.AsCurrency(field);
    case FieldStorage::Bytes:
      break;
  }
  return Text(table.AsString(field));
}

// A missing or inactive table gives null. Each record is an array of values in the order of
// Fields, not an object, so fields with equal names lose nothing.
ordered_json DataSetJson(MemTable* table) {
  if (!table || !table->Active()) return nullptr;
  ordered_json fields = ordered_json::array();
  for (const auto& f : table->Fields())
    fields.push_back(ordered_json{{"Name", Text(f.name)},
                                  {"Type", FieldTypeName(f.type)},
                                  {"Size", f.size},
                                  {"Required", f.required}});
  ordered_json records = ordered_json::array();
  for (table->First(); !table->Eof(); table->Next()) {
    ordered_json record = ordered_json::array();
    for (int i = 0; i < table->FieldCount(); ++i) record.push_back(FieldValueJson(*table, i));
    records.push_back(record);
  }
  // The loop moves the table's own cursor to its end; this puts it back on the first record.
  table->First();
  return ordered_json{{"Fields", fields}, {"Records", records}};
}

}  // namespace

// Returns 0 when SendMessage succeeds and 1 when it fails, and the response is printed in both
// cases. Wrong arguments throw with code 2 before anything is sent.
int Call(const Options& options) {
  if (options.arguments.size() < 2) throw ToolFailure(2, "call necesita una dirección y una orden");
  std::string url = options.arguments[0];
  if (url.empty() || url.back() != '/') url += '/';
  std::string command = options.arguments[1];
  if (command.empty()) throw ToolFailure(2, "la orden está vacía");

  THttpClient& client = SharedHttpClient();
  // The client is shared, so its request is emptied first: only the arguments given here are sent.
  client.Request.Clear();
  for (std::size_t i = 2; i < options.arguments.size(); ++i) StoreArgument(client.Request, options.arguments[i]);
  bool carried = client.SendMessage(url + command);

  const TClientServerMessage& response = client.Response;
  ordered_json values = ordered_json::object();
  for (const auto& line : response.Values()) {
    std::size_t eq = line.find('=');
    std::string name = eq == std::string::npos ? line : line.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    // Only values that begin with S are unescaped; the others are printed as they came. A line
    // without '=' is a name with an empty value, and a repeated name keeps its last value.
    if (!value.empty() && value[0] == 'S') value = UnescapeText(value);
    values[Win1252ToUtf8(name)] = Text(value);
  }
  ordered_json dataSets = ordered_json::array();
  // A missing data set is kept as null, so a position in the array is still the data set's number.
  for (int i = 0; i < response.DataSetCount(); ++i) dataSets.push_back(DataSetJson(response.DataSetOrNull(i)));

  ordered_json out{{"Carried", carried}, {"Code", response.Code}, {"Values", values}, {"DataSets", dataSets}};
  std::cout << out.dump(2) << "\n";
  return carried ? 0 : 1;
}

}  // namespace lectorio::tool
