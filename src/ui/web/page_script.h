// The script injected into every page and frame before the page's own scripts run.
// It hands every address the page opens outside the run folder to the view, exactly
// as the page wrote it, asks the view to move through the reader's history for the page's
// history.back() and history.forward(), and lets pages fetch() run-folder files.
#pragma once

#include <QString>
#include <optional>

namespace lumiread {

// The script's source.
QString PageScriptSource();

// The address a console message of the script offers to the view; nullopt for
// every other console message.
std::optional<QString> OfferedAddress(const QString& console_message);

// The places a console message of the script asks to move through the reader's page history
// (history.back() -1, history.forward() 1); nullopt for every other console message.
std::optional<int> AskedHistorySteps(const QString& console_message);

// DecodeUtf8Escapes of ui/web/escaped_text.h for the engine's addresses.
QString DecodeUtf8Escapes(const QString& address);

}  // namespace lumiread
