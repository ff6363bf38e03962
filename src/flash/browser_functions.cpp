#include "flash/browser_functions.h"

#include <cstdlib>
#include <cstring>

#include "flash/script_bridge.h"
#include "flash/url_requests.h"

namespace lumiread {
namespace {

NPError GetUrl(NPP, const char*, const char*) { return kNPErrNoError; }
NPError PostUrl(NPP, const char*, const char*, uint32_t, const char*, NPBool) { return kNPErrNoError; }
NPError RequestRead(NPStream*, void*) { return kNPErrNoError; }
NPError NewStream(NPP, NPMIMEType, const char*, NPStream**) { return kNPErrNoError; }
int32_t Write(NPP, NPStream*, int32_t, void*) { return 0; }
NPError DestroyStream(NPP, NPStream*, NPReason) { return kNPErrNoError; }
void Status(NPP, const char*) {}

const char* UserAgent(NPP) { return kUserAgent.data(); }  // a literal, so zero-terminated

void* MemAlloc(uint32_t size) { return std::malloc(size); }
void MemFree(void* ptr) { std::free(ptr); }
uint32_t MemFlush(uint32_t) { return 0; }
void ReloadPlugins(NPBool) {}
void* GetJavaEnv() { return nullptr; }
void* GetJavaPeer(NPP) { return nullptr; }

NPError GetUrlNotify(NPP npp, const char* url, const char* target, void* notify_data) {
  return HandleUrlRequest(npp, url, target, notify_data);
}

NPError PostUrlNotify(NPP npp, const char* url, const char* target, uint32_t, const char*, NPBool,
                      void* notify_data) {
  return HandleUrlRequest(npp, url, target, notify_data);
}

template <typename T>
void Answer(void* value, T answer) {
  std::memcpy(value, &answer, sizeof(answer));
}

// Each answer is written at the width of the variable the interface defines for it (a flag is one
// byte, a window or object eight), so that no more is written than the plug-in's variable holds and
// no stale upper bytes are left in it. Variables the host does not know get a 32-bit 0.
NPError GetValue(NPP, NPNVariable variable, void* value) {
  if (value == nullptr) return kNPErrNoError;
  switch (variable) {
    case kNPNVnetscapeWindow:
      Answer<unsigned long>(value, 1);  // an X window id, not a real window
      break;
    case kNPNVToolkit:
      Answer<int32_t>(value, kNPNVGtk2);
      break;
    case kNPNVSupportsXEmbedBool:
      Answer<NPBool>(value, 1);
      break;
    case kNPNVjavascriptEnabledBool:
    case kNPNVasdEnabledBool:
    case kNPNVisOfflineBool:
    case kNPNVSupportsWindowless:
    case kNPNVprivateModeBool:
    case kNPNVsupportsAdvancedKeyHandling:
      Answer<NPBool>(value, 0);
      break;
    case kNPNVxDisplay:
    case kNPNVxtAppContext:
    case kNPNVserviceManager:
    case kNPNVDOMElement:
    case kNPNVDOMWindow:
    case kNPNVWindowNPObject:
    case kNPNVPluginElementNPObject:
    case kNPNVdocumentOrigin:
      Answer<void*>(value, nullptr);
      break;
    default:
      Answer<int32_t>(value, 0);
      break;
  }
  return kNPErrNoError;
}

NPError SetValue(NPP, int32_t, void*) { return kNPErrNoError; }
void InvalidateRect(NPP, NPRect*) {}
void InvalidateRegion(NPP, void*) {}
void ForceRedraw(NPP) {}

}  // namespace

void FillBrowserFunctions(NPNetscapeFuncs& table) {
  table = NPNetscapeFuncs{};
  table.size = 4;
  table.version = 20;
  table.geturl = GetUrl;
  table.posturl = PostUrl;
  table.requestread = RequestRead;
  table.newstream = NewStream;
  table.write = Write;
  table.destroystream = DestroyStream;
  table.status = Status;
  table.uagent = UserAgent;
  table.memalloc = MemAlloc;
  table.memfree = MemFree;
  table.memflush = MemFlush;
  table.reloadplugins = ReloadPlugins;
  table.getJavaEnv = GetJavaEnv;
  table.getJavaPeer = GetJavaPeer;
  table.geturlnotify = GetUrlNotify;
  table.posturlnotify = PostUrlNotify;
  table.getvalue = GetValue;
  table.setvalue = SetValue;
  table.invalidaterect = InvalidateRect;
  table.invalidateregion = InvalidateRegion;
  table.forceredraw = ForceRedraw;
  FillScriptingSlots(table);
}

}  // namespace lumiread
