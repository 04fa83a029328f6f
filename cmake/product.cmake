# The product values and the two deployment settings: the one place they are
# written. Everything else that carries them (the configuration, the window
# title, the product identity, the version block, the identifier's default)
# is formed from here.

# The words the product is named with.
set(VANDRI_MAKER_NAME "Quorvel")
set(VANDRI_MAKER_NAME_AS_WRITTEN "QuorVel")  # as it stands in the product name
set(VANDRI_PRODUCT_WORD "Vandri")
set(VANDRI_VERSION "0.1.0")

# Formed from the words.
set(VANDRI_PRODUCT_NAME "${VANDRI_MAKER_NAME_AS_WRITTEN} ${VANDRI_PRODUCT_WORD}")
set(VANDRI_DESCRIPTION "Desktop host for ${VANDRI_PRODUCT_WORD}")
string(TOLOWER "${VANDRI_MAKER_NAME}" VANDRI_MAKER_LABEL)
string(TOLOWER "${VANDRI_PRODUCT_WORD}" VANDRI_PRODUCT_LABEL)
set(VANDRI_PACKAGE_NAME "${VANDRI_PRODUCT_LABEL}_desktop")
# The version block's company is the maker's name in lower case, the same
# text as the identifier's second label.
set(VANDRI_COMPANY_NAME "${VANDRI_MAKER_LABEL}")

# The deployment settings. The identifier's second and third labels are the
# maker's name and the product word in lower case (checked in
# check_settings.cmake); only the top-level domain is a free choice.
set(VANDRI_IDENTIFIER "com.${VANDRI_MAKER_LABEL}.${VANDRI_PRODUCT_LABEL}.desktop" CACHE STRING
    "Reverse-domain identifier; names the web view's data folder")
set(VANDRI_PORTAL_URL "https://portal.quorvel.com/portal/" CACHE STRING
    "The portal page the window shows")
