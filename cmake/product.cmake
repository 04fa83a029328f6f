# The product values and the two deployment settings: the one place they are
# written. Everything else that carries them is formed from here.
set(VANDRI_PRODUCT_NAME "QuorVel Vandri")
set(VANDRI_VERSION "0.1.0")

set(VANDRI_IDENTIFIER "com.quorvel.vandri.desktop" CACHE STRING
    "Reverse-domain identifier; names the web view's data folder")
set(VANDRI_PORTAL_URL "https://portal.quorvel.com/portal/" CACHE STRING
    "The portal page the window shows")
