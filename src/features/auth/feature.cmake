# The session: sign-in, registration, the signed-in user and shop.
borvik_feature(auth DEPENDS root)
