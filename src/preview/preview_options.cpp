/*
 * Sorts the command line in one pass into the preview's own options and the arguments kept in
 * order for the door. Each option is first split into a name and perhaps an attached value; two
 * small lambdas then fetch or refuse that value. What is required is checked only after the loop,
 * once the action is known.
 */
#include "preview/preview_options.h"

namespace doorman::preview {

namespace {

CallerKind callerKind(const std::string& value) {
  if (value == "ansi") return CallerKind::kAnsi;
  if (value == "plain") return CallerKind::kPlain;
  if (value == "rip") return CallerKind::kRip;
  throw UsageError("--caller takes ansi, plain or rip, not '" + value + "'");
}

}  // namespace

PreviewOptions parsePreviewOptions(const std::vector<std::string>& args) {
  PreviewOptions options;
  bool help = false, version = false, hasOutput = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // What follows goes to the door unread, even if it starts with a dash.
    if (arg == "--") {
      options.doorArgs.insert(options.doorArgs.end(), args.begin() + i + 1,
                              args.end());
      break;
    }
    // A lone "-" and an empty argument count as the door's, not as options.
    if (arg.empty() || arg[0] != '-' || arg == "-") {
      options.doorArgs.push_back(arg);
      continue;
    }
    // "--name=value", "--name value", "-o value" and "-ovalue".
    std::string name = arg;
    std::optional<std::string> inlineValue;
    if (arg.starts_with("--")) {
      // The first "=" splits, so "--output=a=b.png" names the file "a=b.png".
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      inlineValue = arg.substr(2);
    }
    // An attached value wins, even an empty one. Otherwise the next argument is taken whatever it
    // looks like, and moving i keeps the loop from reading it again.
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      return args[++i];
    };
    // Short options cannot be bundled: "-hx" is read as -h with the value "x" and refused here.
    auto noValue = [&] {
      if (inlineValue) throw UsageError(name + " takes no value");
    };
    if (name == "-h" || name == "--help") {
      noValue();
      help = true;
    } else if (name == "--version") {
      noValue();
      version = true;
    } else if (name == "--pages") {
      noValue();
      options.pages = true;
    } else if (name == "-o" || name == "--output") {
      options.output = value();
      hasOutput = true;
    } else if (name == "--bytes") {
      options.bytesPath = value();
      if (options.bytesPath.empty()) throw UsageError("--bytes needs a file");
    } else if (name == "--caller") {
      options.caller = callerKind(value());
    } else {
      throw UsageError("unknown option " + name);
    }
  }
  // Tested before the required arguments, so --help and --version work without an output or
  // directories.
  if (help) {
    options.action = PreviewOptions::Action::help;
  } else if (version) {
    options.action = PreviewOptions::Action::version;
  } else if (!hasOutput || options.output.empty()) {
    throw UsageError("-o IMAGE.png is needed");
  } else if (options.doorArgs.empty()) {
    throw UsageError("the door's SYSTEMDIR and DISPLAYDIR are needed");
  }
  return options;
}

std::string previewUsage() {
  return "Usage: doorman-preview [OPTION]... SYSTEMDIR DISPLAYDIR -o IMAGE.png\n"
         "Draws the screen that doorman would show this caller as a PNG\n"
         "image. SYSTEMDIR, DISPLAYDIR and the environment (DOORMAN_DRIVE_X,\n"
         "DOORMAN_COMn) are the door's own, read and never written.\n"
         "\n"
         "  -o, --output IMAGE.png  the picture to write\n"
         "      --bytes FILE        also the bytes the caller would receive\n"
         "      --caller KIND       draw for an ansi, plain or rip caller in\n"
         "                          place of the drop file's kind\n"
         "      --pages             one picture a page, cut after each\n"
         "                          pause: IMAGE-1.png, IMAGE-2.png, ...\n"
         "  -h, --help              show this help and exit\n"
         "      --version           show the version and exit\n"
         "\n"
         "Exit status: 0 when the pictures were written, 1 when the door\n"
         "would show nothing (the reason is on standard error) or a file\n"
         "cannot be written, 2 for a usage error.\n";
}

}  // namespace doorman::preview
