object DesignForm: TDesignForm
  Left = 10
  Top = 20
  Width = 300
  Height = 200
  Caption = 'Empty'
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
end
