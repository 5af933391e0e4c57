# Installed program and object modules.
install(TARGETS korvel RUNTIME DESTINATION bin)
