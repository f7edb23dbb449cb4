#pragma once
// Event handlers of our windows take the object that raised the event.
#include <functional>

class QObject;

namespace r5::forms {

using NotifyEvent = std::function<void(QObject* sender)>;

}  // namespace r5::forms
