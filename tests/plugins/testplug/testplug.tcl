# The test plug-in's own script, sourced by its Init from its folder.
set testplug_dialog_calls {}
proc testplug_dialog {from} {
    lappend ::testplug_dialog_calls $from
}
