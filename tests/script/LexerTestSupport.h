// Driving the two lexers of the compiler, ScriptLexer and PreprocessorLexer, the same way: a
// token stream as text, refused inputs, and the token found by its text.
#pragma once

#include <sstream>
#include <string>

#include "antlr/TokenStreamRecognitionException.hpp"

namespace lexertest {

// "NAME text" per token, separated by " | ", up to the end of input (" ..." after 1000
// tokens); `nameOf` names a token type and `show` shows a token's text.
template <typename Lexer, typename NameOf, typename Show>
std::string Lex(const std::string& text, NameOf nameOf, Show show) {
  std::istringstream in(text);
  Lexer lexer(in);
  std::string out;
  for (int guard = 0; guard < 1000; ++guard) {
    antlr::RefToken token = lexer.nextToken();
    if (token->getType() == antlr::Token::EOF_TYPE) return out;
    if (!out.empty()) out += " | ";
    out += nameOf(token->getType());
    out += ' ';
    out += show(token->getText());
  }
  return out + " ...";
}

// Whether the lexer refuses the input with a token-stream error within its first `tokens`
// tokens.
template <typename Lexer>
bool Refuses(const std::string& text, int tokens) {
  std::istringstream in(text);
  Lexer lexer(in);
  try {
    for (int i = 0; i < tokens; ++i) {
      if (lexer.nextToken()->getType() == antlr::Token::EOF_TYPE) return false;
    }
  } catch (const antlr::TokenStreamRecognitionException&) {
    return true;
  }
  return false;
}

// The first token of the input whose text is `wanted`; the end-of-input token when none is.
template <typename Lexer>
antlr::RefToken TokenWithText(const std::string& input, const std::string& wanted) {
  std::istringstream in(input);
  Lexer lexer(in);
  antlr::RefToken token;
  do {
    token = lexer.nextToken();
  } while (token->getType() != antlr::Token::EOF_TYPE && token->getText() != wanted);
  return token;
}

}  // namespace lexertest
