// The installed header that tells an application how to call Action, held
// against the actions themselves: it names every action that Action runs, in
// order, and each key it lists is read as the type it gives, required or
// optional as it says, and each answer it promises is written as its type.
#include "ResultReading.h"
#include "ScriptedKra.h"

#include "facade/DataSourceActions.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <typeindex>
#include <vector>

namespace {

using AxoData::DataSourceActions;
using AxoData::Object;
using AxoData::ParameterDictionary;
using AxoData::ResultDictionary;
using FacadeTestSupport::errorsOf;
using FacadeTestSupport::narrow;
using FacadeTestSupport::u16;
using ScriptedKraSupport::ScriptedKra;

// One line of the header, for a parameter or for an answer. An answer has no use for required, and
// documentedActions sets it to false.
struct DocumentedKey {
    std::string key;
    std::string type;
    bool required = false;
};

struct DocumentedAction {
    std::string name;
    std::vector<DocumentedKey> keys;
    std::vector<DocumentedKey> answers; // written into the parameters
};

// Reads the header as text from the source tree, since its comments are what the tests compare. A
// file that cannot be opened yields an empty text and so no actions, which the comparison with
// Names() then reports.
std::string headerText() {
    std::ifstream file(AXO_SOURCE_DIR "/src/facade/ActionParameters.h");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The actions as the header lists them: a line `// "Name": ...` opens one, a
// line `//     key  type  required|optional` gives a key, and a line
// `//   writes "key" as type` an answer.
std::vector<DocumentedAction> documentedActions() {
    // The number of spaces after the slashes tells the lines apart: one before an action's name,
    // five before a key, three before an answer. Indenting the header in another way hides its
    // entries from the tests.
    static const std::regex action(R"re(^// "(\w+)":)re");
    static const std::regex key(R"re(^//     (\w+) +(bool|std::\S+) +(required|optional)\b)re");
    // The type is matched greedily up to the last colon that fits, so the colons inside std:: stay
    // part of it and the closing one does not.
    static const std::regex answer(R"re(^//   writes "(\w+)" as (bool|std::\S+):)re");
    std::vector<DocumentedAction> actions;
    std::istringstream lines(headerText());
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, action)) {
            actions.push_back({match[1], {}, {}});
        } else if (std::regex_search(line, match, key) && !actions.empty()) {
            // Keys and answers belong to the action opened last. The check for an empty list skips
            // such lines before the first action, where back() would have no element to return.
            actions.back().keys.push_back({match[1], match[2], match[3] == "required"});
        } else if (std::regex_search(line, match, answer) && !actions.empty()) {
            actions.back().answers.push_back({match[1], match[2], false});
        }
    }
    return actions;
}

// A value of each type the header may name, and its type.
struct BoxedType {
    // A function rather than a value, so that each dictionary gets a newly boxed object.
    std::function<Object()> make;
    std::type_index type;
};

const BoxedType* boxedType(const std::string& name) {
    // The map is keyed by the exact spelling in the header, and a type spelled otherwise counts as
    // unknown. It is static and not changed later, so the returned pointers stay valid.
    static const std::map<std::string, BoxedType> types = {
        {"std::uint32_t", {[] { return Object(std::uint32_t{5}); }, typeid(std::uint32_t)}},
        {"std::int32_t", {[] { return Object(std::int32_t{1}); }, typeid(std::int32_t)}},
        {"std::uint64_t", {[] { return Object(std::uint64_t{1} << 30); }, typeid(std::uint64_t)}},
        {"std::uint8_t", {[] { return Object(std::uint8_t{3}); }, typeid(std::uint8_t)}},
        {"bool", {[] { return Object(true); }, typeid(bool)}},
        {"std::u16string", {[] { return Object(std::u16string(u"Name")); }, typeid(std::u16string)}},
        {"std::vector<std::uint32_t>",
         {[] {
              return Object(std::vector<std::uint32_t>{5, 6});
          },
          typeid(std::vector<std::uint32_t>)}},
    };
    auto found = types.find(name);
    return found == types.end() ? nullptr : &found->second;
}

// Every documented key boxed as its documented type.
ParameterDictionary documentedParameters(const DocumentedAction& action) {
    ParameterDictionary parameters{{u"name", Object(u16(action.name))}};
    for (const DocumentedKey& key : action.keys) {
        const BoxedType* type = boxedType(key.type);
        // An unknown type fails the test, but the key is just left out, so the remaining keys of
        // the action are still built.
        if (type == nullptr) {
            ADD_FAILURE() << action.name << ": \"" << key.key << "\" has no type of the facade: " << key.type;
            continue;
        }
        parameters[u16(key.key)] = type->make();
    }
    return parameters;
}

bool isMissingParameterCode(std::int32_t code) {
    // The codes have their top bit set and are negative as std::int32_t, so they are compared as
    // unsigned values.
    const auto bits = static_cast<std::uint32_t>(code);
    return bits == 0xA002006A || bits == 0xA002006B || bits == 0xA002006C || bits == 0xA002006E;
}

class ActionParametersTest : public testing::Test {
protected:
    // Forgets the earlier calls, so that kra.calls holds those of this run alone. The result is
    // not cleared here, and tests run many actions into it, so their exact error counts also
    // require that Action does not pile up errors from one call to the next.
    bool run(ParameterDictionary& parameters) {
        kra.calls.clear();
        return DataSourceActions(kra.kra).Action(parameters, result);
    }

    ScriptedKra kra;
    ResultDictionary result;
};

TEST_F(ActionParametersTest, TheHeaderNamesEveryActionInTheOrderActionTriesThem) {
    std::vector<std::string> documented;
    for (const DocumentedAction& action : documentedActions()) {
        documented.push_back(action.name);
    }
    // Within this test the local list hides the fixture's method run.
    std::vector<std::string> run;
    for (const std::u16string& name : DataSourceActions::Names()) {
        run.push_back(narrow(name));
    }
    EXPECT_EQ(documented, run);
}

TEST_F(ActionParametersTest, EveryActionTakesItsKeysBoxedAsDocumentedAndWritesItsAnswers) {
    for (const DocumentedAction& action : documentedActions()) {
        SCOPED_TRACE(action.name);
        ParameterDictionary parameters = documentedParameters(action);
        // Starts as false, so an exception counts as a failed action as well and does not end the
        // loop over the others.
        bool succeeded = false;
        EXPECT_NO_THROW(succeeded = run(parameters));
        EXPECT_TRUE(succeeded);
        EXPECT_TRUE(errorsOf(result).empty());
        // UpdateData is the one action that succeeds without calling a library function.
        if (action.name != "UpdateData") {
            EXPECT_FALSE(kra.calls.empty());
        }
        // Nothing is written but the documented answers, each of its type.
        EXPECT_EQ(parameters.size(), 1 + action.keys.size() + action.answers.size());
        for (const DocumentedKey& answer : action.answers) {
            auto written = parameters.find(u16(answer.key));
            // An ASSERT, because the iterator is read below.
            ASSERT_NE(written, parameters.end()) << answer.key;
            const BoxedType* type = boxedType(answer.type);
            ASSERT_NE(type, nullptr) << answer.type;
            EXPECT_EQ(std::type_index(written->second.type()), type->type) << answer.key;
        }
    }
}

// Leaves out one key at a time with all the others present, so an error can only come from the
// missing key. A missing required key must be noticed before the library is called; without an
// optional one the call is still made.
TEST_F(ActionParametersTest, ARequiredKeyIsMissedAndAnOptionalOneIsNot) {
    for (const DocumentedAction& action : documentedActions()) {
        for (const DocumentedKey& key : action.keys) {
            SCOPED_TRACE(action.name + " without " + key.key);
            // Built anew for each key, since the run before had a key erased and may have had
            // answers written into it.
            ParameterDictionary parameters = documentedParameters(action);
            parameters.erase(u16(key.key));
            bool succeeded = run(parameters);
            if (key.required) {
                EXPECT_FALSE(succeeded);
                ASSERT_EQ(errorsOf(result).size(), 1u);
                EXPECT_TRUE(isMissingParameterCode(errorsOf(result)[0]->ErrorCode));
                EXPECT_TRUE(kra.calls.empty());
            } else {
                EXPECT_TRUE(succeeded);
                EXPECT_FALSE(kra.calls.empty());
            }
        }
    }
}

// No documented type is double, so 1.0 is wrong for each key, optional ones included.
// std::any_cast does not convert numbers and throws.
TEST_F(ActionParametersTest, AKeyBoxedAsAnotherTypeThrowsBeforeAnythingIsCalled) {
    for (const DocumentedAction& action : documentedActions()) {
        for (const DocumentedKey& key : action.keys) {
            SCOPED_TRACE(action.name + " with " + key.key + " as a double");
            ParameterDictionary parameters = documentedParameters(action);
            parameters[u16(key.key)] = Object(1.0);
            EXPECT_THROW(run(parameters), std::bad_any_cast);
            // Holds only if an action reads all its keys before its first call, so that a wrong
            // type in the last key cannot leave a change half made.
            EXPECT_TRUE(kra.calls.empty());
        }
    }
}

} // namespace
