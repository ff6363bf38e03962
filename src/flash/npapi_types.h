// The Netscape plug-in interface as seen by the host: the records and function tables exchanged with
// a plug-in library, laid out as the interface publishes them for x86-64 Linux (LP64, C calling
// convention). Only what the host and its test plug-in use is declared.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumiread {

// The interface's own spelling, field for field, so that it reads against its published form.
// NOLINTBEGIN(readability-identifier-naming)
extern "C" {

using NPError = int16_t;
using NPReason = int16_t;
using NPBool = unsigned char;
using NPMIMEType = char*;
using NPUTF8 = char;
using NPIdentifier = void*;

// NPError values the host returns and tests: 0 is success and 1 is a generic failure.
inline constexpr NPError kNPErrNoError = 0;
inline constexpr NPError kNPErrGenericError = 1;
// Reasons given when a stream or URL request ends; StartMovie closes its movie stream with
// kNPResDone.
inline constexpr NPReason kNPResDone = 0;
inline constexpr NPReason kNPResNetworkErr = 1;
inline constexpr NPReason kNPResUserBreak = 2;
// The mode StartMovie hands to NPP_New: the movie is embedded in a page.
inline constexpr uint16_t kNPEmbed = 1;

// The host allocates one of these in each StartMovie and points ndata at the owning
// PluginInstance. Its address is the movie's identity in HostState::movies, in URL-request
// cancelling and in the "javascript:" answer.
struct NPP_t {
  void* pdata;  // the plug-in's
  void* ndata;  // the browser's
};
using NPP = NPP_t*;

// On LP64 the five pointers and two 32-bit fields fill 48 bytes with no padding, as the
// static_assert below checks. url and headers must stay valid for the calls that receive the
// stream.
struct NPStream {
  void* pdata;
  void* ndata;
  const char* url;
  uint32_t end;
  uint32_t lastmodified;
  void* notifyData;
  const char* headers;
};

struct NPSavedData {
  int32_t len;
  void* buf;
};

// Edges in pixels as unsigned 16-bit values, so no coordinate can exceed 65535.
struct NPRect {
  uint16_t top;
  uint16_t left;
  uint16_t bottom;
  uint16_t right;
};

enum NPWindowType : int32_t { kNPWindowTypeWindow = 1, kNPWindowTypeDrawable = 2 };

// The host sets only window, width, height and type; x, y, clipRect and ws_info stay zero. Layout:
// pointer 8, four 32-bit fields 16, NPRect 8, ws_info 8 and type 4, padded to 48.
struct NPWindow {
  void* window;
  int32_t x;
  int32_t y;
  uint32_t width;
  uint32_t height;
  NPRect clipRect;
  void* ws_info;  // present on Unix
  NPWindowType type;
};

// UTF8Length gives the byte count, so the characters need no terminator. Strings the host hands
// out still carry a trailing zero.
struct NPString {
  const NPUTF8* UTF8Characters;
  uint32_t UTF8Length;
};

enum NPVariantType : int32_t {
  kNPVariantVoid = 0,
  kNPVariantNull = 1,
  kNPVariantBool = 2,
  kNPVariantInt32 = 3,
  kNPVariantDouble = 4,
  kNPVariantString = 5,
  kNPVariantObject = 6,
};

struct NPObject;

// type says which union member is live. A 4-byte tag and 4 bytes of padding precede a 16-byte
// union (NPString's pointer and length, padded), giving 24. For string and object variants, the
// host's ReleaseVariantValue frees the characters or drops a reference.
struct NPVariant {
  NPVariantType type;
  union {
    bool boolValue;
    int32_t intValue;
    double doubleValue;
    NPString stringValue;
    NPObject* objectValue;
  } value;
};

struct NPClass;

// The header every scriptable object begins with: an 8-byte class pointer and a 4-byte count,
// padded to 16. When the host's ReleaseObject takes the count to 0, it hands the object to the
// class's deallocate or frees it.
struct NPObject {
  NPClass* _class;
  uint32_t referenceCount;
};

// The host's CreateObject and ReleaseObject use allocate, deallocate and invalidate, each only
// when it is non-null. A 4-byte version and 4 bytes of padding precede twelve pointers: 8 + 96 =
// 104.
struct NPClass {
  uint32_t structVersion;
  NPObject* (*allocate)(NPP npp, NPClass* aClass);
  void (*deallocate)(NPObject* npobj);
  void (*invalidate)(NPObject* npobj);
  bool (*hasMethod)(NPObject* npobj, NPIdentifier name);
  bool (*invoke)(NPObject* npobj, NPIdentifier name, const NPVariant* args, uint32_t argCount,
                 NPVariant* result);
  bool (*invokeDefault)(NPObject* npobj, const NPVariant* args, uint32_t argCount, NPVariant* result);
  bool (*hasProperty)(NPObject* npobj, NPIdentifier name);
  bool (*getProperty)(NPObject* npobj, NPIdentifier name, NPVariant* result);
  bool (*setProperty)(NPObject* npobj, NPIdentifier name, const NPVariant* value);
  bool (*removeProperty)(NPObject* npobj, NPIdentifier name);
  bool (*enumerate)(NPObject* npobj, NPIdentifier** value, uint32_t* count);
  bool (*construct)(NPObject* npobj, const NPVariant* args, uint32_t argCount, NPVariant* result);
};

// Variables of NPN_GetValue.
enum NPNVariable : int32_t {
  kNPNVxDisplay = 1,
  kNPNVxtAppContext = 2,
  kNPNVnetscapeWindow = 3,
  kNPNVjavascriptEnabledBool = 4,
  kNPNVasdEnabledBool = 5,
  kNPNVisOfflineBool = 6,
  kNPNVserviceManager = 10,
  kNPNVDOMElement = 11,
  kNPNVDOMWindow = 12,
  kNPNVToolkit = 13,
  kNPNVSupportsXEmbedBool = 14,
  kNPNVWindowNPObject = 15,
  kNPNVPluginElementNPObject = 16,
  kNPNVSupportsWindowless = 17,
  kNPNVprivateModeBool = 18,
  kNPNVsupportsAdvancedKeyHandling = 21,
  kNPNVdocumentOrigin = 22,
};
// A toolkit number answered for kNPNVToolkit. It is a plain constant rather than an NPNVariable
// member because it is a value, not a variable.
inline constexpr int32_t kNPNVGtk2 = 2;

// The browser's functions, in the interface's slot order. The table handed to the plug-in has this
// layout; the host fills slots 1 to 40 and leaves the later ones empty.
struct NPNetscapeFuncs {
  // size and version take 4 bytes and are padded to 8, so the first function pointer sits at
  // offset 8, as the static_assert below checks.
  uint16_t size;
  uint16_t version;
  NPError (*geturl)(NPP, const char* url, const char* window);
  NPError (*posturl)(NPP, const char* url, const char* window, uint32_t len, const char* buf, NPBool file);
  NPError (*requestread)(NPStream*, void* rangeList);
  NPError (*newstream)(NPP, NPMIMEType, const char* window, NPStream** stream);
  int32_t (*write)(NPP, NPStream*, int32_t len, void* buffer);
  NPError (*destroystream)(NPP, NPStream*, NPReason);
  void (*status)(NPP, const char* message);
  const char* (*uagent)(NPP);
  void* (*memalloc)(uint32_t size);
  void (*memfree)(void* ptr);
  uint32_t (*memflush)(uint32_t size);
  void (*reloadplugins)(NPBool reloadPages);
  void* (*getJavaEnv)();
  void* (*getJavaPeer)(NPP);
  NPError (*geturlnotify)(NPP, const char* url, const char* target, void* notifyData);
  NPError (*posturlnotify)(NPP, const char* url, const char* target, uint32_t len, const char* buf,
                           NPBool file, void* notifyData);
  NPError (*getvalue)(NPP, NPNVariable, void* value);
  NPError (*setvalue)(NPP, int32_t variable, void* value);
  void (*invalidaterect)(NPP, NPRect* rect);
  void (*invalidateregion)(NPP, void* region);
  void (*forceredraw)(NPP);
  NPIdentifier (*getstringidentifier)(const NPUTF8* name);
  void (*getstringidentifiers)(const NPUTF8** names, int32_t nameCount, NPIdentifier* identifiers);
  NPIdentifier (*getintidentifier)(int32_t intid);
  bool (*identifierisstring)(NPIdentifier);
  NPUTF8* (*utf8fromidentifier)(NPIdentifier);
  int32_t (*intfromidentifier)(NPIdentifier);
  NPObject* (*createobject)(NPP, NPClass*);
  NPObject* (*retainobject)(NPObject*);
  void (*releaseobject)(NPObject*);
  bool (*invoke)(NPP, NPObject*, NPIdentifier method, const NPVariant* args, uint32_t argCount,
                 NPVariant* result);
  bool (*invokeDefault)(NPP, NPObject*, const NPVariant* args, uint32_t argCount, NPVariant* result);
  bool (*evaluate)(NPP, NPObject*, NPString* script, NPVariant* result);
  bool (*getproperty)(NPP, NPObject*, NPIdentifier property, NPVariant* result);
  bool (*setproperty)(NPP, NPObject*, NPIdentifier property, const NPVariant* value);
  bool (*removeproperty)(NPP, NPObject*, NPIdentifier property);
  bool (*hasproperty)(NPP, NPObject*, NPIdentifier property);
  bool (*hasmethod)(NPP, NPObject*, NPIdentifier method);
  void (*releasevariantvalue)(NPVariant*);
  void (*setexception)(NPObject*, const NPUTF8* message);
  // Slots 41 to 58: later additions to the interface, never filled by this host.
  void* later[18];
};

struct NPPluginFuncs {
  uint16_t size;
  uint16_t version;
  NPError (*newp)(NPMIMEType, NPP, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                  NPSavedData* saved);
  NPError (*destroy)(NPP, NPSavedData** save);
  NPError (*setwindow)(NPP, NPWindow*);
  NPError (*newstream)(NPP, NPMIMEType, NPStream*, NPBool seekable, uint16_t* stype);
  NPError (*destroystream)(NPP, NPStream*, NPReason);
  void (*asfile)(NPP, NPStream*, const char* fname);
  int32_t (*writeready)(NPP, NPStream*);
  int32_t (*write)(NPP, NPStream*, int32_t offset, int32_t len, void* buffer);
  int16_t (*print)(NPP, void* platformPrint);
  int16_t (*event)(NPP, void* event);
  void (*urlnotify)(NPP, const char* url, NPReason, void* notifyData);
  // Not a function, but it keeps the later slots at their published offsets.
  void* javaClass;
  NPError (*getvalue)(NPP, int32_t variable, void* value);
  NPError (*setvalue)(NPP, int32_t variable, void* value);
  NPBool (*gotfocus)(NPP, int32_t direction);
  void (*lostfocus)(NPP);
  void (*urlredirectnotify)(NPP, const char* url, int32_t status, void* notifyData);
  NPError (*clearsitedata)(const char* site, uint64_t flags, uint64_t maxAge);
  char** (*getsiteswithdata)();
  void (*didComposite)(NPP);
};

// The library's exports, looked up by name.
using NP_GetEntryPointsFunc = NPError (*)(NPPluginFuncs*);
using NP_InitializeFunc = NPError (*)(NPNetscapeFuncs*, NPPluginFuncs*);
using NP_ShutdownFunc = NPError (*)();

}  // extern "C"
// NOLINTEND(readability-identifier-naming)

static_assert(sizeof(NPStream) == 48);
static_assert(sizeof(NPWindow) == 48);
static_assert(sizeof(NPVariant) == 24);
static_assert(sizeof(NPObject) == 16);
static_assert(sizeof(NPClass) == 104);
static_assert(offsetof(NPNetscapeFuncs, geturl) == 8);
// 8 header bytes, then 40 named slots and 18 later ones, 58 pointers in all: 8 + 464 = 472 bytes.
static_assert(sizeof(NPNetscapeFuncs) == 8 + 58 * sizeof(void*));
// The same 8-byte header, then 20 slots from newp to didComposite with javaClass counted: 8 + 160
// = 168 bytes.
static_assert(sizeof(NPPluginFuncs) == 8 + 20 * sizeof(void*));

}  // namespace lumiread
