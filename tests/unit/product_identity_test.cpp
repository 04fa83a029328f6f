/*
 * Tests that the product identity is built from the generated product values. The name is held as
 * its own copy, next to a parsed semantic version, while authors, description and package name
 * point straight at the constant data. The application context carries the same identity. The
 * later tests check that the generated values are themselves derived from a small set of words, so
 * a change to one word must flow through every derived text.
 */
#include "context/product_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "context/build_app_context.h"
#include "product_values.h"

namespace {

// Casts each char to unsigned char before std::tolower, since passing a negative char value to it
// is undefined behaviour.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Splits on '.', starting with one empty label, so "" gives one empty label and "a..b" gives three
// labels with an empty one in the middle.
std::vector<std::string> labels(std::string_view identifier) {
    std::vector<std::string> out(1);
    for (char c : identifier) {
        if (c == '.') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// The sizes follow from the texts: "QuorVel Vandri" is 7 + 1 + 6 = 14 characters and "Desktop host
// for Vandri" is 23.
TEST(ProductIdentity, HoldsTheNameTheParsedVersionAndTheThreeConstantTexts) {
    shell::ProductIdentity identity =
        context::build_product_identity(context::product_inputs(), std::source_location::current());
    EXPECT_EQ(identity.name, "QuorVel Vandri");
    EXPECT_EQ(identity.version, (shell::SemanticVersion{0, 1, 0, "", ""}));
    EXPECT_EQ(identity.version.text(), "0.1.0");
    EXPECT_EQ(identity.authors, "Quorvel");
    EXPECT_EQ(identity.description, "Desktop host for Vandri");
    EXPECT_EQ(identity.package_name, "vandri_desktop");
    EXPECT_EQ(identity.name.size(), 14u);
    EXPECT_EQ(identity.description.size(), 23u);
    EXPECT_EQ(identity.package_name.size(), 14u);
}

// Compares pointers, not text: the name must not share storage with its constant, while the three
// texts must be views onto theirs.
TEST(ProductIdentity, TheNameIsItsOwnCopyAndTheTextsReferToConstantData) {
    shell::ProductIdentity identity =
        context::build_product_identity(context::product_inputs(), std::source_location::current());
    EXPECT_NE(static_cast<const void*>(identity.name.data()), static_cast<const void*>(product::kProductName.data()));
    EXPECT_EQ(identity.authors.data(), product::kAuthors.data());
    EXPECT_EQ(identity.description.data(), product::kDescription.data());
    EXPECT_EQ(identity.package_name.data(), product::kPackageName.data());
}

TEST(ProductIdentity, TheAppContextCarriesItAfterTheConfiguration) {
    shell::AppContext app = context::build_app_context(context::AssetTable::empty());
    EXPECT_EQ(app.product_identity.name, "QuorVel Vandri");
    EXPECT_EQ(app.product_identity.version.text(), "0.1.0");
    EXPECT_EQ(app.product_identity.authors.data(), product::kAuthors.data());
}

// Every product text is one of a few words or formed from them; the
// generated values must agree with that rule.
TEST(ProductValues, EachDerivedValueIsFormedFromTheWords) {
    EXPECT_EQ(product::kMakerName, "Quorvel");
    EXPECT_EQ(product::kMakerNameAsWritten, "QuorVel");
    EXPECT_EQ(product::kProductWord, "Vandri");
    EXPECT_EQ(product::kVersion, "0.1.0");

    EXPECT_EQ(product::kProductName, std::string(product::kMakerNameAsWritten) + " " + std::string(product::kProductWord));
    EXPECT_EQ(lower(product::kMakerNameAsWritten), lower(product::kMakerName));
    EXPECT_EQ(product::kAuthors, product::kMakerName);
    EXPECT_EQ(product::kDescription, "Desktop host for " + std::string(product::kProductWord));
    EXPECT_EQ(product::kPackageName, lower(product::kProductWord) + "_desktop");
    EXPECT_EQ(product::kCompanyName, lower(product::kMakerName));
    EXPECT_EQ(product::kCompanyName, "quorvel");
}

// With "quorvel" and "Vandri", the second and third labels must read "quorvel" and "vandri"; the
// first label is only required to be non-empty.
TEST(ProductValues, TheIdentifiersLabelsAreTheMakerAndTheProductInLowerCase) {
    std::vector<std::string> parts = labels(product::kIdentifier);
    ASSERT_EQ(parts.size(), 4u) << product::kIdentifier;
    EXPECT_FALSE(parts[0].empty());
    EXPECT_EQ(parts[1], product::kCompanyName);
    EXPECT_EQ(parts[2], lower(product::kProductWord));
    EXPECT_EQ(parts[3], "desktop");
    EXPECT_EQ(product::kIdentifier, lower(product::kIdentifier));
}

}  // namespace
