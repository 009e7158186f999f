# Whole runs of a second quib, whose console and plug-in log this test reads:
# start-up reports each bad plug-in with the loader's reason and goes on, the
# status line counts loads and failures, Exit entry points run newest first
# while Tcl is alive, refused and unloadable plug-ins are never called at
# exit, and a home without plug-ins says so.

set work $e2e(work)

# Runs quib with the given home until its user script exits; returns
# {exit-code console-output}.
proc run_quib {home log} {
    set script $::work/child.tcl
    set f [open $script w]
    puts $f {puts "STATUS: $::status_message"; after 50 exit}
    close $f
    set saved [array get ::env QUIB_*]
    set ::env(QUIB_HOME) $home
    set ::env(QUIB_USER_SCRIPTS) $script
    set ::env(QUIB_TEST_PLUGIN_LOG) $log
    set code 0
    if {[catch {exec [info nameofexecutable] 2>@1} out opts]} {
        set code [lindex [dict get $opts -errorcode] end]
        if {[string is integer -strict $code] == 0} { set code 1 }
    }
    unset ::env(QUIB_TEST_PLUGIN_LOG)
    array set ::env $saved
    return [list $code $out]
}

proc read_lines {file} {
    if {![file exists $file]} { return {} }
    set f [open $file]
    set lines [split [string trimright [read $f] \n] \n]
    close $f
    return $lines
}

set dir $QUIB_HOME/plugins
set log $work/plugins.log
lassign [run_quib $QUIB_HOME $log] code out

check_eq "run ends normally" $code 0
check_match "folder announced" "*Loading plugins from: $dir\n*" $out
check_match "text file reported with the loader's reason" \
    "*plugin error '$dir/bad.p' \n - $dir/bad.p: *ELF*" $out
check_match "missing Exit reported" \
    "*QUIBPluginExit not found in plugin file $dir/noexit.p\nplugin error 'QUIBPluginExit' \n - $dir/noexit.p: undefined symbol: QUIBPluginExit\n*" \
    $out
check_match "refusal reported" "*\n\aInitialisation of plugin $dir/refuse.p failed\n*" $out
check_match "About printed on load" "*\ntestplug 1.0 - plug-in host test\n*" $out
check "status line counts" {[regexp -line {^STATUS: Plugins loaded 3, failed 3$} $out]}

set lines [read_lines $log]
check_eq "Init in name order, never for a plug-in without Exit" [lrange $lines 0 3] \
    {{init a_first} {init refuse} {init testplug} {init zz_last}}
check_eq "Exit newest first, never for the refused one" \
    [lmap l [lrange $lines 4 end] {regsub { tcl 8\.6\.\d+$} $l { tcl}}] \
    {{exit zz_last} {exit testplug tcl} {exit a_first}}

# A home whose plugins folder holds no plug-in.
set empty $work/emptyhome
file mkdir $empty/plugins
file link -symbolic $empty/tcl [file normalize $QUIB_HOME/tcl]
file link -symbolic $empty/lib [file normalize $QUIB_HOME/lib]
file delete $log
lassign [run_quib $empty $log] code out
check_eq "empty home runs" $code 0
check_match "no plug-ins reported" "*can't open any plugins $empty/plugins/*" $out
check "status with none" {[regexp -line {^STATUS: Plugins loaded OK: 0$} $out]}
check_eq "nothing called" [read_lines $log] {}
