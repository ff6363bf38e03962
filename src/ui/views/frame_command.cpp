/*
 * Carries frame commands as a custom QEvent type. A posted event is owned by Qt, which deletes it
 * after delivery. A sent event lives on the stack, so the receiver's setResult is read right after
 * sendEvent returns.
 */
#include "ui/views/frame_command.h"

#include <QCoreApplication>
#include <utility>

namespace lumiread {

FrameCommandEvent::FrameCommandEvent(FrameCmd code, void* item, std::u16string address)
    : QEvent(Type()), code_(code), item_(item), address_(std::move(address)) {}

QEvent::Type FrameCommandEvent::Type() {
  // Registered once, on the first call, so every command event shares one type id.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostFrameCommand(QObject* target, FrameCmd code, void* item) {
  if (target != nullptr) QCoreApplication::postEvent(target, new FrameCommandEvent(code, item));
}

bool SendFrameCommand(QObject* target, FrameCmd code, std::u16string address) {
  if (target == nullptr) return false;
  FrameCommandEvent event(code, nullptr, std::move(address));
  QCoreApplication::sendEvent(target, &event);
  return event.result();
}

}  // namespace lumiread
