#pragma once
// The phone link's part of the application state: the hub with the paired
// phones, made at start-up.

#include <memory>

#include "app/phone/phone_hub.h"

namespace pivra {

struct PhoneRecords {
  std::shared_ptr<PhoneHub> phone;
};

} // namespace pivra
