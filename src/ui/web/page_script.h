// The script injected into every page and frame before the page's own scripts run.
// It hands every address the page opens outside the run folder to the view, exactly
// as the page wrote it, and lets pages fetch() run-folder files.
#pragma once

#include <QString>
#include <optional>

namespace lumiread {

// The script's source.
QString PageScriptSource();

// The address a console message of the script offers to the view; nullopt for
// every other console message.
std::optional<QString> OfferedAddress(const QString& console_message);

// The address with the engine's percent-encoding of non-ASCII text undone: every run of escapes
// that spells UTF-8 text beyond ASCII becomes that text; escapes of ASCII characters (such as
// "%20") and escapes that are no UTF-8 stay as written.
QString DecodeUtf8Escapes(const QString& address);

}  // namespace lumiread
