# The two deployment settings are checked when the build is configured: a
# value of the wrong form stops here, not at run time.
if(NOT VANDRI_IDENTIFIER MATCHES "^[a-z][a-z0-9]*\\.[a-z][a-z0-9]*\\.[a-z][a-z0-9]*\\.desktop$")
  message(FATAL_ERROR
    "VANDRI_IDENTIFIER must be four lower-case labels joined by dots, the last \"desktop\" "
    "(e.g. com.quorvel.vandri.desktop); got \"${VANDRI_IDENTIFIER}\"")
endif()
# The maker's and the product's labels come from the product values.
string(REPLACE "." ";" vandri_identifier_labels "${VANDRI_IDENTIFIER}")
list(GET vandri_identifier_labels 1 vandri_maker_label)
list(GET vandri_identifier_labels 2 vandri_product_label)
if(NOT vandri_maker_label STREQUAL VANDRI_MAKER_LABEL OR NOT vandri_product_label STREQUAL VANDRI_PRODUCT_LABEL)
  message(FATAL_ERROR
    "VANDRI_IDENTIFIER's second and third labels must be \"${VANDRI_MAKER_LABEL}\" and "
    "\"${VANDRI_PRODUCT_LABEL}\" (the maker's name and the product word in lower case); "
    "got \"${VANDRI_IDENTIFIER}\"")
endif()
# The host in lower case (the address is kept exactly as written, and the
# parser would lower-case it), dot-separated labels none of them empty.
set(host_label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
if(NOT VANDRI_PORTAL_URL MATCHES "^https://${host_label}(\\.${host_label})*/portal/$")
  message(FATAL_ERROR
    "VANDRI_PORTAL_URL must be https://<host>/portal/: the scheme https, a lower-case host name, "
    "no port, user, query or fragment, and the path /portal/ (e.g. https://portal.quorvel.com/portal/); "
    "got \"${VANDRI_PORTAL_URL}\"")
endif()
