# Start-up script: evaluated before the settings file is read and before
# the interface scripts. Sets what the interface needs before it exists.
package require Tk 8.6
wm withdraw .
wm title . "Quib"
