// lectorio-tool: inspect, pack and preview courses for the people who make
// and ship them.
#include <cstring>
#include <iostream>

#include "app/tool/ToolSupport.h"
#include "base/Settings.h"
#include "platform/Messages.h"

namespace {

// Printed on standard output when help is asked for, and on standard error after a mistake in the
// arguments.
const char* kUsage =
    "uso: lectorio-tool COMANDO [opciones] ARGUMENTOS\n"
    "\n"
    "Comandos:\n"
    "  inspect-course RUTA        muestra el curso (carpeta o Index.DCD) en JSON\n"
    "  inspect-lesson ARCHIVO     muestra una lección entera en JSON\n"
    "  pack SPEC.json CARPETA     construye Index.DCD, las lecciones y Adjuntos\n"
    "  call URL ORDEN [NOMBRE=T:VALOR ...]  envía una orden al servidor del curso\n"
    "  render-scene LECCION ESCENA SALIDA.png  dibuja una escena como la muestra el reproductor\n"
    "  render-html ENTRADA SALIDA.png --width W [--height H] [--background IMAGEN]\n"
    "                             dibuja un texto en mini-HTML\n"
    "\n"
    "Opciones:\n"
    "  --password TEXTO   contraseña de los archivos (si no, LECTORIO_ARCHIVE_PASSWORD\n"
    "                     o la de la compilación)\n"
    "  --show-secrets     muestra las contraseñas de los usuarios en lugar de \"***\"\n"
    "  --payloads CARPETA inspect-lesson: guarda cada contenido y cada imagen en la\n"
    "                     carpeta y añade su \"File\", para volver a empaquetarla\n";

}  // namespace

// Sorts the command line into a command, its options and its arguments, then hands them to one
// function whose result is the exit status. Parsing finishes before anything runs, so a bad option
// ends with status 2 and no work done.
int main(int argc, char** argv) {
  using namespace lectorio::tool;
  lectorio::platform::QuietLibraryMessages();
  // The count is tested first because argv[1] is null when there are no arguments. Help is
  // recognised only in this first position.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    (argc < 2 ? std::cerr : std::cout) << kUsage;
    return argc < 2 ? 2 : 0;
  }
  // Options may stand before or after the command.
  std::string command;
  Options options;
  // Kept apart from the text itself, so that an empty password given on purpose still counts as
  // given.
  bool passwordGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--password") {
      if (i + 1 >= argc) {
        std::cerr << "--password necesita un valor\n" << kUsage;
        return 2;
      }
      // Advancing i consumes the value, so a password that starts with "--" is not taken for an
      // option.
      options.password = argv[++i];
      passwordGiven = true;
    } else if (a == "--payloads") {
      if (i + 1 >= argc) {
        std::cerr << "--payloads necesita una carpeta\n" << kUsage;
        return 2;
      }
      options.payloadDir = argv[++i];
    } else if (a == "--width" || a == "--height" || a == "--background") {
      // render-html reads these itself, in any order among its arguments
      if (i + 1 >= argc) {
        std::cerr << a << " necesita un valor\n" << kUsage;
        return 2;
      }
      // Name and value stay next to each other: "a.html b.png --width 300" arrives as those four
      // arguments in that order.
      options.arguments.push_back(a);
      options.arguments.push_back(argv[++i]);
    } else if (a == "--show-secrets") {
      options.showSecrets = true;
    } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
      // only the option's name: what follows an '=' may be a password
      std::cerr << "opción desconocida: " << a.substr(0, a.find('=')) << "\n" << kUsage;
      return 2;
    } else if (command.empty()) {
      // The first word that is not an option names the command. Words with a single dash, and "--"
      // alone, also get this far.
      command = a;
    } else {
      options.arguments.push_back(a);
    }
  }
  // The default is looked up only when the option was absent.
  if (!passwordGiven) options.password = lectorio::ArchivePassword();

  try {
    if (command == "inspect-course") return InspectCourse(options);
    if (command == "inspect-lesson") return InspectLesson(options);
    if (command == "pack") return PackCourse(options);
    if (command == "call") return Call(options);
    if (command == "render-scene") return RenderScene(options);
    if (command == "render-html") return RenderHtml(options);
    // Also reached with an empty name, when only options were given.
    std::cerr << "comando desconocido: " << command << "\n" << kUsage;
    return 2;
  } catch (const ToolFailure& f) {
    // This handler must come before the one for std::exception, from which ToolFailure derives, or
    // its own status would be lost.
    std::cerr << f.what() << "\n";
    return f.status;
  } catch (const std::exception& e) {
    // Other failures, such as a rename refused in WriteWholeFile, end with status 1.
    std::cerr << e.what() << "\n";
    return 1;
  }
}
