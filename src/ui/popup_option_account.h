#pragma once
// The options window's sign-out of the cloud account: a small button, shown while the account is
// signed in, that forgets it on this computer.
#include "engine/object.h"

namespace fw {

// Adds the button (`SignOutAccount`, under the always-active holder `obj_signOut`) to the page.
void BuildSignOutButton(engine::GameObject& page);

}  // namespace fw
