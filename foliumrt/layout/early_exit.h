#pragma once
// Whether heights are measured with an early exit while splitting (default
// on). Switching it off makes every measure walk the whole content, which
// gives the same pages more slowly; tests compare the two. The switch is the
// calling thread's own.

namespace folium {

void SetLayoutEarlyExit(bool value) noexcept;
bool LayoutEarlyExit() noexcept;

}  // namespace folium
