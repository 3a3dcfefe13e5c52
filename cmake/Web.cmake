# The browser build: the core with its WebHID backend, and the page over it
# (web/). Nothing of the ledger, the command line or the window's Qt part.
add_subdirectory(core)
add_subdirectory(web)
