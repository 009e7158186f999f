This is not a shared library.
The plug-in host must report it and go on.
