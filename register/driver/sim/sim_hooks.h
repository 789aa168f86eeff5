// Points where a test build of the driver observes the simulator. In the
// simulator proper they do nothing and compile away; the recording build
// (OVO_SIM_RECORDING, sources in ../recording/) logs each call with its
// time-out and can override the album size saveAlbumToHost reports.
#ifndef OVO_SIM_HOOKS_H
#define OVO_SIM_HOOKS_H

#include <cstdint>

#include "sim_fail.h"

namespace ovo {
namespace sim {

#ifdef OVO_SIM_RECORDING
void recordConstruction(uint8_t channel, uint32_t rate);
void recordCall(Method m, int32_t timeoutMs);
void recordCall(Method m, int32_t timeoutMs, uint32_t rate);  // setBaudRate logs its rate too
void adjustAlbumSize(int32_t& size);
#else
inline void recordConstruction(uint8_t, uint32_t) {}
inline void recordCall(Method, int32_t) {}
inline void recordCall(Method, int32_t, uint32_t) {}
inline void adjustAlbumSize(int32_t&) {}
#endif

}  // namespace sim
}  // namespace ovo

#endif  // OVO_SIM_HOOKS_H
