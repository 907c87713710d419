#pragma once

#include <string>

// The texts the user reads, in one place. "%s" and "%d" are filled by the
// helpers below.
namespace msg {

inline constexpr const char* ExitQuestion = "終了しますか？";
inline constexpr const char* ExitCaption = "終了確認";

// The file dialogs' file-type entries: a description and its pattern, in pairs.
inline constexpr const char* PictureFilter = "BMPファイル(*.bmp)|*.bmp|JPGファイル(*.jpg)|*.jpg";

inline constexpr const char* FOpenError = "ファイル %s は開けません";
inline constexpr const char* FCreateError = "ファイル %s を作成できません";
inline constexpr const char* InvalidGraphic = "ビットマップイメージが不正です";
inline constexpr const char* ReadError = "ストリームからの読み込みエラー";
inline constexpr const char* WriteError = "ストリームへの書き込みエラー";
// A picture written in place (its folder takes no new files) that could not
// be written whole: the old file is gone and the new one is cut short.
inline constexpr const char* InPlaceWriteError =
    "ストリームへの書き込みエラー。ファイル %s はその場で上書きしたため、途中までしか書き込まれていません";
inline constexpr const char* JpegError = "JPEG エラー #%d";
inline constexpr const char* OSError = "システムエラー。コード：%d.\r\n%s";
// A system call that failed without giving an error number.
inline constexpr const char* OSCallFailed = "OS 機能呼び出しの失敗";
inline constexpr const char* IniWriteError = "%s に書き込めません";
inline constexpr const char* OutOfResources = "システム リソースが足りません";
inline constexpr const char* TimerUnavailable = "タイマーを取得できません";
inline constexpr const char* OutOfMemory = "メモリが不足しています";
inline constexpr const char* NoCanvas = "Canvas に対する描画ができません";
inline constexpr const char* NoDefaultPrinter = "デフォルト プリンタが存在しません";
inline constexpr const char* Printing = "現在印刷中です";
inline constexpr const char* InvalidPrinter = "選択したプリンタは有効ではありません";

// Replaces the first "%s" of a template.
std::string withText(const char* templ, const std::string& text);
// Replaces the first "%d" of a template.
std::string withNumber(const char* templ, long long number);
// The system error form, with the error number and the system's own text.
std::string osError(int code, const std::string& systemText);

} // namespace msg
