# The two deployment settings are checked when the build is configured: a
# value of the wrong form stops here, not at run time.
if(NOT VANDRI_IDENTIFIER MATCHES "^[a-z][a-z0-9]*\\.[a-z][a-z0-9]*\\.[a-z][a-z0-9]*\\.desktop$")
  message(FATAL_ERROR
    "VANDRI_IDENTIFIER must be four lower-case labels joined by dots, the last \"desktop\" "
    "(e.g. com.quorvel.vandri.desktop); got \"${VANDRI_IDENTIFIER}\"")
endif()
if(NOT VANDRI_PORTAL_URL MATCHES "^https://[a-z0-9]([a-z0-9.-]*[a-z0-9])?/portal/$")
  message(FATAL_ERROR
    "VANDRI_PORTAL_URL must be https://<host>/portal/ with no port, user, query or fragment; "
    "got \"${VANDRI_PORTAL_URL}\"")
endif()
