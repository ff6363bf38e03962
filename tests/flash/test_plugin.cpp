// A plug-in library for the host's tests. It records every call the host makes into it, and each
// movie acts out the lines of its flashvars ("key=value" per line) once its own stream has arrived:
// it requests files, sends commands, interns names, evaluates scripts and asks questions through
// the browser function table it was given, recording every answer. Tests read the record through
// TestPluginLog and make a running movie act later through TestPluginRun.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "flash/npapi_types.h"

using namespace lumiread;

namespace {

// Every record line from every movie, in the order it was made; TestPluginClearLog is the only
// thing that empties it.
std::vector<std::string> calls;
// Holds the text TestPluginLog hands out, so that pointer stays valid until TestPluginLog is
// called again.
std::string joined;
// Set by NP_Initialize. Every action dereferences it, so a movie can only act after NP_Initialize
// has run.
NPNetscapeFuncs* browser = nullptr;
// Notify data for each request. It is reset to 1 in NP_Initialize, so the n-th request made after
// initialisation carries n, whichever movie makes it.
uintptr_t next_notify = 1;

// Per-instance state. It lives in npp->pdata from a successful New until Destroy.
struct Movie {
  std::string label = "movie";
  std::string flashvars;
  // What WriteReady returns; a "writeready" line changes it.
  int32_t write_ready = 0x0FFFFFFF;
  int32_t write_answer = -100;  // -100: accept everything given
  // When set, NewStream refuses each stream with a generic error.
  bool refuse_streams = false;
  // Set on the first DestroyStream so that the flashvars are acted out only once.
  bool acted = false;
};
// Live instances in creation order; TestPluginRun uses the last one.
std::vector<NPP> movies;

// Requires that New succeeded for npp, since Destroy sets pdata back to null.
Movie& Of(NPP npp) { return *static_cast<Movie*>(npp->pdata); }

// Keeps printable ASCII and escapes every other byte, and the backslash itself, as \xHH. Because a
// backslash never passes through, the output cannot be misread: "a\tb" becomes a\x09b and "a\\"
// becomes a\x5C.
std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      // Four characters for \xHH plus the terminator.
      char escape[5];
      std::snprintf(escape, sizeof(escape), "\\x%02X", c);
      out += escape;
    }
  }
  return out;
}

void Log(const std::string& line) { calls.push_back(line); }

std::string Hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof(text), "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

// The one-line form of a result. For an object it shows the reference count at the moment of
// logging.
std::string Variant(const NPVariant& v) {
  switch (v.type) {
    case kNPVariantVoid:
      return "void";
    case kNPVariantInt32:
      return "int " + std::to_string(v.value.intValue);
    case kNPVariantString:
      return "string '" + Printable({v.value.stringValue.UTF8Characters, v.value.stringValue.UTF8Length}) +
             "' len=" + std::to_string(v.value.stringValue.UTF8Length);
    case kNPVariantObject:
      return "object refs=" + std::to_string(v.value.objectValue->referenceCount);
    default:
      return "type " + std::to_string(v.type);
  }
}

// A class of the movie's own, to see the host allocate and release through it.
NPObject* Allocate(NPP, NPClass*) {
  Log("class allocate");
  return static_cast<NPObject*>(browser->memalloc(sizeof(NPObject)));
}
void Deallocate(NPObject* object) {
  Log("class deallocate");
  browser->memfree(object);
}
void Invalidate(NPObject*) { Log("class invalidate"); }
// A version-3 class with only allocate and deallocate set; plain_class below sets only invalidate.
NPClass own_class = {3,       Allocate, Deallocate, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr,  nullptr,    nullptr, nullptr, nullptr};
NPClass plain_class = {3,       nullptr, nullptr, Invalidate, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr,    nullptr, nullptr};

// Gets the window or top location object by invoking the location method on a null object; "none"
// gives null. The caller owns the reference that is returned.
NPObject* PageObject(NPP npp, std::string_view which) {
  if (which == "none") return nullptr;
  NPVariant result{};
  std::string method = which == "window" ? "__flash_getWindowLocation" : "__flash_getTopLocation";
  browser->invoke(npp, nullptr, browser->getstringidentifier(method.c_str()), nullptr, 0, &result);
  return result.value.objectValue;
}

// "OBJECT:METHOD:ARGS" with OBJECT none, window or top and ARGS a list of s (a string) and i (a
// number). The result starts as "int 77" so that an untouched result shows.
void Invoke(NPP npp, std::string_view call) {
  size_t colon = call.find(':');
  std::string_view object_name = call.substr(0, colon);
  std::string_view rest = call.substr(colon + 1);
  size_t second = rest.find(':');
  std::string method(rest.substr(0, second));
  // With no second colon there are no arguments, as in "top:toString".
  std::string_view kinds = second == std::string_view::npos ? "" : rest.substr(second + 1);
  std::vector<NPVariant> args;
  // s adds the one-byte string "x", i adds the number 1, and any other character except a comma
  // adds a void argument: "s,s" gives two strings.
  for (char kind : kinds) {
    NPVariant arg{};
    if (kind == 's') {
      arg.type = kNPVariantString;
      arg.value.stringValue = {"x", 1};
    } else if (kind == 'i') {
      arg.type = kNPVariantInt32;
      arg.value.intValue = 1;
    }
    if (kind != ',') args.push_back(arg);
  }
  NPObject* object = PageObject(npp, object_name);
  // "#999" passes the raw number 999 as the identifier without interning it, so the host sees an
  // identifier it never made.
  NPIdentifier id = method.starts_with("#")
                        ? reinterpret_cast<NPIdentifier>(std::strtoull(method.c_str() + 1, nullptr, 10))
                        : browser->getstringidentifier(method.c_str());
  NPVariant result{};
  result.type = kNPVariantInt32;
  result.value.intValue = 77;
  bool ok = browser->invoke(npp, object, id, args.data(), static_cast<uint32_t>(args.size()), &result);
  Log("invoke " + std::string(call) + " -> " + (ok ? "true " : "false ") + Variant(result));
  browser->releasevariantvalue(&result);
  // The count is logged before this release, so it shows how many references the page object holds
  // while the plug-in still has its own.
  if (object != nullptr) {
    Log("page object refs=" + std::to_string(object->referenceCount));
    browser->releaseobject(object);
  }
}

// Runs one flashvars line. Unknown keys are ignored, and the value is copied so that the host gets
// null-terminated strings.
void Act(NPP npp, std::string_view key, std::string_view value) {
  Movie& movie = Of(npp);
  std::string text(value);
  if (key == "get") {
    // Each request takes the next notify number, so URLNotify and NewStream can be matched back to
    // it.
    browser->geturlnotify(npp, text.c_str(), nullptr, reinterpret_cast<void*>(next_notify++));
  } else if (key == "blank") {
    browser->geturlnotify(npp, text.c_str(), "_blank", reinterpret_cast<void*>(next_notify++));
  } else if (key == "post") {
    // Posts the three bytes "abc" from a buffer rather than from a file.
    browser->posturlnotify(npp, text.c_str(), nullptr, 3, "abc", false,
                           reinterpret_cast<void*>(next_notify++));
  } else if (key == "geturl") {
    // A plain geturl carries no notify data; only its return code is recorded.
    Log("geturl -> " + std::to_string(browser->geturl(npp, text.c_str(), "_self")));
  } else if (key == "many") {  // COUNT:PREFIX requests PREFIX0 ... PREFIX(COUNT-1)
    // For example, "3:u" requests u0, u1 and u2 with three consecutive notify numbers.
    size_t colon = text.find(':');
    int count = std::atoi(text.substr(0, colon).c_str());
    for (int i = 0; i < count; ++i) {
      std::string url = text.substr(colon + 1) + std::to_string(i);
      browser->geturlnotify(npp, url.c_str(), nullptr, reinterpret_cast<void*>(next_notify++));
    }
  } else if (key == "intern") {
    NPIdentifier id = browser->getstringidentifier(text.c_str());
    // The host's name for the identifier is freed with memfree; a null name is logged as "(null)".
    NPUTF8* name = browser->utf8fromidentifier(id);
    Log("intern " + text + " -> " + std::to_string(reinterpret_cast<uintptr_t>(id)) +
        " string=" + std::to_string(browser->identifierisstring(id)) + " name=" + (name ? name : "(null)"));
    browser->memfree(name);
  } else if (key == "identifier") {
    // Turns the number into an identifier directly, to ask about identifiers the host may never
    // have made.
    NPIdentifier id = reinterpret_cast<NPIdentifier>(std::strtoull(text.c_str(), nullptr, 10));
    NPUTF8* name = browser->utf8fromidentifier(id);
    Log("identifier " + text + " string=" + std::to_string(browser->identifierisstring(id)) +
        " name=" + (name ? name : "(null)"));
    browser->memfree(name);
  } else if (key == "eval") {
    // The script is passed by length, without a terminator.
    NPString script = {text.data(), static_cast<uint32_t>(text.size())};
    NPVariant result{};
    result.type = kNPVariantInt32;
    result.value.intValue = 77;
    bool ok = browser->evaluate(npp, nullptr, &script, &result);
    Log("eval " + Printable(text) + " -> " + (ok ? "true " : "false ") + Variant(result));
    browser->releasevariantvalue(&result);
  } else if (key == "invoke") {
    Invoke(npp, text);
  } else if (key == "property") {
    NPObject* object = PageObject(npp, text);
    NPVariant result{};
    bool ok = browser->getproperty(npp, object, browser->getstringidentifier("href"), &result);
    // Calls the object's class directly, to compare its answer with the host's.
    bool by_class = object->_class->getProperty(object, browser->getstringidentifier("href"), &result);
    Log("property " + text + " -> " + std::to_string(ok) + " class " + std::to_string(by_class));
    browser->releaseobject(object);
  } else if (key == "getvalue") {
    unsigned char bytes[8];
    // The 0xAA prefill makes any byte the host leaves untouched visible in the hex dump.
    std::memset(bytes, 0xAA, sizeof(bytes));
    NPError rc = browser->getvalue(npp, static_cast<NPNVariable>(std::atoi(text.c_str())), bytes);
    std::string hex;
    for (unsigned char b : bytes) {
      char two[3];
      std::snprintf(two, sizeof(two), "%02X", b);
      hex += two;
    }
    Log("getvalue " + text + " -> " + std::to_string(rc) + " " + hex);
  } else if (key == "object") {  // own, plain or none: create, retain, release twice
    // Any text other than own or plain asks for an object with a null class.
    NPClass* a_class = text == "own" ? &own_class : text == "plain" ? &plain_class : nullptr;
    NPObject* object = browser->createobject(npp, a_class);
    if (object == nullptr) {
      Log("object " + text + " -> null");
      return;
    }
    // Retaining and then releasing twice shows the count after the retain and after the first
    // release. The second release drops the last reference.
    browser->retainobject(object);
    Log("object " + text + " refs=" + std::to_string(object->referenceCount) +
        " class=" + std::to_string(object->_class == a_class));
    browser->releaseobject(object);
    Log("object " + text + " refs=" + std::to_string(object->referenceCount));
    browser->releaseobject(object);
  } else if (key == "agent") {
    Log(std::string("agent ") + browser->uagent(npp));
  } else if (key == "writeready") {
    // These three keys change how this movie answers its later stream calls.
    movie.write_ready = std::atoi(text.c_str());
  } else if (key == "write") {
    movie.write_answer = std::atoi(text.c_str());
  } else if (key == "streams") {
    movie.refuse_streams = text == "refuse";
  }
}

// Splits the text at newlines, skips lines without '=', and splits each other line at its first
// '='. "a=1\nb" acts out only a=1.
void ActAll(NPP npp, std::string_view lines) {
  while (!lines.empty()) {
    size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    size_t equals = line.find('=');
    if (equals != std::string_view::npos) Act(npp, line.substr(0, equals), line.substr(equals + 1));
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
}

// Records every argument as name=value, joined with ";", with the value escaped. The flashvars are
// kept unescaped for acting out later.
NPError New(NPMIMEType type, NPP npp, uint16_t mode, int16_t argc, char* argn[], char* argv[],
            NPSavedData* saved) {
  auto* movie = new Movie;
  std::string args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) args += ";";
    args += std::string(argn[i]) + "=" + Printable(argv[i]);
    if (std::string_view(argn[i]) == "flashvars") movie->flashvars = argv[i];
  }
  if (std::string_view(movie->flashvars).starts_with("label=")) {
    // "label=m\nx=1" gives the label m; with no newline, the rest of the text becomes the label.
    movie->label = movie->flashvars.substr(6, movie->flashvars.find('\n') - 6);
  }
  // pdata is logged before this function sets it, so the log shows whether the host passed it in
  // already set.
  Log("New " + movie->label + " type=" + type + " mode=" + std::to_string(mode) +
      " argc=" + std::to_string(argc) + " saved=" + (saved ? "set" : "null") +
      " pdata=" + (npp->pdata ? "set" : "null") + " args=" + args);
  // "new=fail" anywhere in the flashvars makes New fail before pdata is set or the instance is
  // listed.
  if (movie->flashvars.find("new=fail") != std::string::npos) {
    delete movie;
    return kNPErrGenericError;
  }
  npp->pdata = movie;
  movies.push_back(npp);
  return kNPErrNoError;
}

NPError Destroy(NPP npp, NPSavedData** save) {
  // Logs "empty" only when the host offers a saved-data record whose length is 0.
  Log("Destroy " + Of(npp).label + " save=" + (save && *save && (*save)->len == 0 ? "empty" : "?"));
  delete &Of(npp);
  npp->pdata = nullptr;
  // Once it is gone from the list, TestPluginRun goes to the instance created before it.
  std::erase(movies, npp);
  return kNPErrNoError;
}

NPError SetWindow(NPP npp, NPWindow* w) {
  const NPRect& c = w->clipRect;
  // Clip edges are logged in the order top, left, bottom, right.
  Log("SetWindow " + Of(npp).label + " window=" + Hex(w->window) + " x=" + std::to_string(w->x) +
      " y=" + std::to_string(w->y) + " size=" + std::to_string(w->width) + "x" + std::to_string(w->height) +
      " clip=" + std::to_string(c.top) + "," + std::to_string(c.left) + "," + std::to_string(c.bottom) + "," +
      std::to_string(c.right) + " type=" + std::to_string(w->type));
  return kNPErrNoError;
}

NPError NewStream(NPP npp, NPMIMEType type, NPStream* s, NPBool seekable, uint16_t*) {
  Log("NewStream " + Of(npp).label + " type=" + type + " url=" + Printable(s->url) +
      " end=" + std::to_string(s->end) + " modified=" + std::to_string(s->lastmodified) +
      " notify=" + std::to_string(reinterpret_cast<uintptr_t>(s->notifyData)) + " headers=" +
      (s->headers ? "'" + std::string(s->headers) + "'" : "null") + " seekable=" + std::to_string(seekable));
  return Of(npp).refuse_streams ? kNPErrGenericError : kNPErrNoError;
}

int32_t WriteReady(NPP npp, NPStream*) {
  Log("WriteReady " + Of(npp).label);
  return Of(npp).write_ready;
}

int32_t Write(NPP npp, NPStream*, int32_t offset, int32_t len, void* buffer) {
  std::string_view data(static_cast<const char*>(buffer), static_cast<size_t>(len));
  // Logs at most the first 48 bytes of each write.
  Log("Write " + Of(npp).label + " offset=" + std::to_string(offset) + " len=" + std::to_string(len) +
      " data='" + Printable(data.substr(0, 48)) + "'");
  // Accepts the whole write unless a "write" line set another answer.
  return Of(npp).write_answer == -100 ? len : Of(npp).write_answer;
}

NPError DestroyStream(NPP npp, NPStream* s, NPReason reason) {
  Movie& movie = Of(npp);
  Log("DestroyStream " + movie.label + " url=" + Printable(s->url) + " reason=" + std::to_string(reason));
  // The movie's own stream is the first one: then the movie starts playing.
  if (!movie.acted) {
    movie.acted = true;
    ActAll(npp, movie.flashvars);
  }
  return kNPErrNoError;
}

void UrlNotify(NPP npp, const char* url, NPReason reason, void* notify_data) {
  Log("URLNotify " + Of(npp).label + " url=" + Printable(url) + " reason=" + std::to_string(reason) +
      " notify=" + std::to_string(reinterpret_cast<uintptr_t>(notify_data)));
}

}  // namespace

// The entry points keep the names the host looks up.
// NOLINTBEGIN(readability-identifier-naming)
extern "C" {

// Only these eight entries are set; every other entry stays as the host gave it.
NPError NP_GetEntryPoints(NPPluginFuncs* funcs) {
  Log("NP_GetEntryPoints size=" + std::to_string(funcs->size));
  funcs->newp = New;
  funcs->destroy = Destroy;
  funcs->setwindow = SetWindow;
  funcs->newstream = NewStream;
  funcs->destroystream = DestroyStream;
  funcs->writeready = WriteReady;
  funcs->write = Write;
  funcs->urlnotify = UrlNotify;
  return kNPErrNoError;
}

#ifndef TEST_PLUGIN_WITHOUT_INITIALIZE
NPError NP_Initialize(NPNetscapeFuncs* funcs, NPPluginFuncs*) {
  browser = funcs;
  next_notify = 1;
  // Reads the function table as pointer slots, starting at geturl.
  auto* slots = reinterpret_cast<void**>(reinterpret_cast<char*>(funcs) + offsetof(NPNetscapeFuncs, geturl));
  int filled = 0;
  int empty = 0;
  for (int i = 0; i < 58; ++i)
    (i < 40 ? filled : empty) += i < 40 ? slots[i] != nullptr : slots[i] == nullptr;
  Log("NP_Initialize size=" + std::to_string(funcs->size) + " version=" + std::to_string(funcs->version) +
      " functions=" + std::to_string(filled) + " empty=" + std::to_string(empty));
  return kNPErrNoError;
}
#endif

#ifndef TEST_PLUGIN_WITHOUT_SHUTDOWN
NPError NP_Shutdown() {
  Log("NP_Shutdown");
  return kNPErrNoError;
}
#endif

// The text stays valid until the next call, which rebuilds joined.
const char* TestPluginLog() {
  joined.clear();
  for (const std::string& line : calls) joined += line + "\n";
  return joined.c_str();
}

void TestPluginClearLog() { calls.clear(); }

// Makes the movie started last act out the given lines.
void TestPluginRun(const char* lines) {
  // With no live instance, the lines are dropped.
  if (!movies.empty()) ActAll(movies.back(), lines);
}

}  // extern "C"
// NOLINTEND(readability-identifier-naming)
