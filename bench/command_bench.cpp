// The cost of a `quib` command round trip from Tcl (word conversion,
// lookup, template check, handler, result back to Tcl) against a bare Tcl
// command that does the same nothing.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include "quib/command.h"
#include "shell/tcl_bridge.h"

namespace {

int bare_cmd(ClientData, Tcl_Interp *interp, int, const char *[]) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj("Linux", -1));
  return TCL_OK;
}

Tcl_Interp *bench_interp() {
  static Tcl_Interp *interp = [] {
    Tcl_FindExecutable(nullptr);
    Tcl_Interp *in = Tcl_CreateInterp();
    tcl_create_quib_command(in);
    Tcl_CreateCommand(in, "bare", bare_cmd, nullptr, nullptr);
    return in;
  }();
  return interp;
}

// Both run from a compiled Tcl loop so the loop's own cost is shared.
void run_loop(benchmark::State &state, const char *script) {
  Tcl_Interp *interp = bench_interp();
  Tcl_Obj *body = Tcl_NewStringObj(script, -1);
  Tcl_IncrRefCount(body);
  const int per_eval = 1000;
  for (auto _ : state) {
    if (Tcl_EvalObjEx(interp, body, 0) != TCL_OK) state.SkipWithError(Tcl_GetStringResult(interp));
  }
  state.SetItemsProcessed(state.iterations() * per_eval);
  Tcl_DecrRefCount(body);
}

void BM_QuibCommand(benchmark::State &state) {
  run_loop(state, "for {set i 0} {$i < 1000} {incr i} {quib get_platform}");
}
void BM_BareTclCommand(benchmark::State &state) {
  run_loop(state, "for {set i 0} {$i < 1000} {incr i} {bare get_platform}");
}

BENCHMARK(BM_QuibCommand);
BENCHMARK(BM_BareTclCommand);

}  // namespace
