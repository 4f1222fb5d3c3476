/*
 * Runs the AES password preparation only for its checks.
 */
#include <folium/component/password.h>

#include "security/aes_security.h"

namespace folium {

void CheckAesPassword(std::u16string_view password) { PrepareAesPassword(password); }

}  // namespace folium
